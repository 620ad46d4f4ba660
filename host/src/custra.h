// zkhost's commands for the encryption engine Custra: ciphered containers (list, extract,
// create, add, delete, lock, unlock) and files hidden in carriers (hide, unhide).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "frame/engine_api.h"
#include "ui.h"

namespace host {

struct CustraRequest {
  std::string command;
  std::string target;  // container or carrier, as given
  std::vector<std::string> names;
  std::string enginesFolder;
  std::optional<std::string> output;
  std::optional<std::string> source;
  std::optional<std::string> relative;
  std::optional<std::string> password;      // UTF-8
  std::optional<std::string> headPassword;  // UTF-8
  int cipher = 2;                           // 0 DES, 1 two-key triple DES, 2 IDEA
  bool keepPaths = false;
  bool quiet = false;
  ReplaceMode replace = ReplaceMode::Ask;
  std::optional<SfxParams> sfx;  // create: a self-extracting container with these parameters
};

// Commands that only Custra has.
bool IsCustraCommand(const std::string& command);
// A Custra container by its name (".vlr"), its content (an ".exe" holding the marker) or the
// engine named (-e custra).
bool IsCustraTarget(const std::string& path, const std::optional<std::string>& engine);
// "des", "3des", "idea" to the cipher kind; -1 for another text.
int CipherKindByName(const std::string& name);
// Runs the command; the exit code.
int RunCustra(const CustraRequest& request);

}  // namespace host
