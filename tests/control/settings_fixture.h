// Settings fixtures of the control tests: text files of "name = number"
// lines (decimal or 0x hex, '#' comments) whose values are written raw, as
// the host writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/host_transfer.h"
#include "values/value_access.h"

namespace steuerung {

// A value written raw as the host writes it: the bytes of a setting are
// reported quietly, so that the storage keeps them in its image of the block.
inline void SchreibeRoh(ValueId Id, int32_t Wert) {
  const int32_t Wort = Id;
  Controller_SetValuesById(1, &Wort, &Wert);
}

// The path of a fixture in tests/control/fixtures.
inline std::string FixturPfad(const std::string& Name) { return std::string(ZVM_CONTROL_FIXTURES) + "/" + Name; }

// Writes every value of the file; a line that names no value or holds no
// number fails the test.
inline void LadeEinstellungen(const std::string& Name) {
  std::ifstream Datei(FixturPfad(Name));
  ASSERT_TRUE(Datei.good()) << FixturPfad(Name);
  std::string Zeile;
  int Nr = 0;
  while (std::getline(Datei, Zeile)) {
    ++Nr;
    if (const auto Kommentar = Zeile.find('#'); Kommentar != std::string::npos) Zeile.erase(Kommentar);
    const auto Gleich = Zeile.find('=');
    if (Zeile.find_first_not_of(" \t\r") == std::string::npos) continue;
    ASSERT_NE(Gleich, std::string::npos) << Name << ":" << Nr;
    auto Trimme = [](std::string S) {
      const auto A = S.find_first_not_of(" \t\r");
      const auto E = S.find_last_not_of(" \t\r");
      return A == std::string::npos ? std::string() : S.substr(A, E - A + 1);
    };
    const std::string Wertname = Trimme(Zeile.substr(0, Gleich));
    const std::string Zahl = Trimme(Zeile.substr(Gleich + 1));
    char* Ende = nullptr;
    const long W = std::strtol(Zahl.c_str(), &Ende, 0);
    ASSERT_TRUE(!Zahl.empty() && *Ende == '\0') << Name << ":" << Nr << " " << Zahl;
    const ValueId Id = Value_FindIdByName(Wertname.c_str());
    ASSERT_NE(Id, 0) << Name << ":" << Nr << " " << Wertname;
    SchreibeRoh(Id, static_cast<int32_t>(W));
  }
}

}  // namespace steuerung
