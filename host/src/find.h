// zkhost find: a search through the search engine Trawlor.
#pragma once

namespace host {

// argv[0] is "find"; returns the exit status.
int RunFind(int argc, char** argv);

}  // namespace host
