// Custbox32.zzl: the head container of the encryption engine. Two head programs: 126 without
// and 136 with volume pieces, for 32-bit Windows, their texts in German or English.
#include "box.h"
#include "frame/frame.h"
#include "frame/sfx_box.h"

namespace sfxbox {

namespace {

constexpr unsigned kHead = 126;
constexpr unsigned kVolumeHead = 136;
constexpr unsigned kVolumeHeads[] = {kVolumeHead, 0};

bool Choose(int kind, const SfxParams& params, unsigned* resource, bool* volumes, int* refusal) {
  if (kind != 1 || params.system != 3) {
    *refusal = kSfxHeadFailed;
    return false;
  }
  *volumes = params.volumeSize != 0;
  *resource = *volumes ? kVolumeHead : kHead;
  return true;
}

const TextTable kGerman = {
    "Ok",
    "Ja",
    "Nein",
    "Abbrechen",
    "Alle ersetzen",
    "&Installieren",
    "&Entschl\xFC" "sseln",
    "I&nfo",
    "&Hilfe",
    "...",
    "Abbrechen",
    "&Dateien ohne Nachfrage \xFC" "berschreiben",
    "&Nach dem Entschl\xFC" "sseln '%s' starten",
    "%s: %lu Datei(en) entschl\xFC" "sselt",
    "Klicken Sie auf 'Entschl\xFC" "sseln', um alle Dateien in '%s' in den angegebenen Ordner zu entschl\xFC" "sseln.",
    "Zum Entschl\xFC" "sseln aller Dateien in '%s' klicken Sie auf die Schaltfl\xE4" "che 'Entschl\xFC" "sseln'.\nDie Dateien werden in den bei 'Ordner' angegebenen Ordner entschl\xFC" "sselt. Wenn dieser Ordner\nnoch nicht vorhanden ist, wird er erstellt.",
    "Ersetzen von Dateien best\xE4" "tigen",
    "Dieser Ordner enth\xE4" "lt bereits eine Datei namens '%1'.",
    " ",
    "Soll die vorhandene Datei",
    "durch diese ersetzt werden?",
    "%3!d! Bytes\nge\xE4" "ndert am %1, %2",
    "%3!d! KB\nge\xE4" "ndert am %1, %2",
    "Pa\xDF" "wort-Abfrage",
    "Der Zugriff auf die Datei '%s' ist nur mit einem Pa\xDF" "wort m\xF6" "glich.\n\nBitte geben Sie das korrekte Pa\xDF" "wort an.",
    "",
    "Pa\xDF" "wort",
    "Neue Diskette einlegen",
    "Legen Sie bitte Diskette %u in Laufwerk %s ein oder geben Sie einen neuen Pfad an.",
    "Schreibe Diskette %lu...",
    "Zielverzeichnis w\xE4" "hlen",
    " Verzeichnisse ",
    "Hinweis",
    "Das Installationsarchiv wurde auf Echtheit \xFC" "berpr\xFC" "ft und stimmt anscheinend \nnicht mit dem Originalarchiv \xFC" "berein ! Soll die Installation trotzdem fortgef\xFC" "hrt\nwerden ?",
    "Vermutlich reicht der Platz auf dem Ziellaufwerk nicht aus. W\xE4" "hlen Sie bitte ein Verzeichnis auf Ihrer Festplatte.",
    "Datei",
    "&Ordner:",
    "Die Installation wurde anscheinend noch nicht beendet.\nWollen Sie diese trotzdem abbrechen ?",
    "%s: Fehler beim Ausf\xFC" "hren von %s.",
    "%s : Abbruch durch Anwender.",
    "%s: Die Festpaltte ist voll.",
    "%s: Zu wenig Speicher.",
    "%s: Pr\xFC" "fsummenfehler.",
    "%s: Ung\xFC" "ltiges Passwort.",
    "%s: Das Archiv enth\xE4" "lt ung\xFC" "ltige Daten.",
    "%s: Schreib-/Lesefehler.",
    "Fehler (%u) in %s.",
};

const TextTable kEnglish = {
    "Ok",
    "Yes",
    "No",
    "Cancel",
    "Replace all",
    "&Install",
    "&unVeilord",
    "I&nfo",
    "&Help",
    "...",
    "Cancel",
    "&Overwrite Files Without Prompting",
    "When Done unVeilording &Run: '%s'",
    "%s: %lu file(s) unVeilorded",
    "To unVeilord all files in '%s' to the specified folder press the 'unVeilord'-Button.",
    "To unVeilord all files in in '%s' press the 'unVeilord'-Button.\nThe files will be unVeilorded to the folder specified in the 'Folder'-Field.\nThis folder will be created if it does not exist.",
    "Confirm Replace",
    "File '%1' already exists in this folder.",
    " ",
    "Replace the existing file",
    "with this one?",
    "%3!d! Bytes\nlast access %1, %2",
    "%3!d! KB\nlast access %1, %2",
    "Enter Password",
    "The file '%s' is password protected.\n\nPlease type the correct password.",
    "",
    "Password",
    "New Disk",
    "Please insert disk # %u in drive %s or specify a new path.",
    "Writing disk # %lu...",
    "Choose a folder",
    " Folders ",
    "Information",
    "Authenticity verification failed ! This archive contains unknown authenticity\ninformation! Install the files of this archive anyway?",
    "It seems that there is not sufficient space on the target floppy. Please choose a directory on your fixed disk drive.",
    "File",
    "&Folder:",
    "It seems that the Installation has not been finished, yet.\nExit this Installation anyway ?",
    "%s: Couldn't run %s.",
    "%s : Canceled by user.",
    "%s: The disk is full.",
    "%s: Insufficient memory.",
    "%s: Checksum error.",
    "%s: Invalid password.",
    "%s: This archive contains invalid data.",
    "%s: Write-/Read Error.",
    "Error (%u) in %s.",
};

}  // namespace

const Flavour kFlavour = {
    Choose,
    &kGerman,
    &kEnglish,
    "DUVANTA.EXE",
    "Duvanta unVeilor",
    "Duvanta unVeilor - %s",
    "Tarvoni's unVeilor",
    "Tarvoni's unVeilor - %s",
    kVolumeHeads,
};

}  // namespace sfxbox

// The container carries routines of the engine frame (variant C).
const frame::EngineDef frame::kEngine = {.name = "Custbox32", .family = frame::Family::C};
