// Writes what the card task puts on a memory card, for the independent
// readers (tools/daily_log_check.py, tools/reds_check.py): a day's log with a
// change of language and the next day's first record, and a settings file.
#include <cstdio>
#include <filesystem>

#include "storage/card_test_support.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: card_dump DIRECTORY\n");
    return 2;
  }
  using namespace cardtest;
  StartCardUnit();
  SetTime(2024, 1, 31, 23, 57, 30);
  Value_SetRawById(Id_SDKarte_Logging_Intervall, 60);
  Passes(2);                 // mounted: 23:57 logged with its header
  AddSeconds(60);
  Passes(1);                 // 23:58
  Value_SetById(Id_Language, LANGUAGE_FR);
  AddSeconds(60);
  Passes(1);                 // 23:59 under a French header
  AddSeconds(60);
  Passes(1);                 // 00:00 of the next day, in its own file
  Value_SetRawById(Id_SDKarte_Anfrage_SchreibeEinstellwerte, 1);
  Passes(1);
  std::error_code Error;
  std::filesystem::remove_all(Argv[1], Error);
  std::filesystem::copy(Card(), Argv[1], std::filesystem::copy_options::recursive, Error);
  if (Error) {
    std::fprintf(stderr, "card_dump: %s\n", Error.message().c_str());
    return 1;
  }
  return 0;
}
