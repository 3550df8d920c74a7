/*
 * Checks the tables of translated texts: that the records are filled in for each language and fit
 * the line, that lists refer to records of the table, and that chosen numbers give the expected
 * words. Shown is the common path: it sets the menu language, writes a record into the shared text
 * line and reads it back as UTF-8. It sets language and line anew on each call, so the order of
 * its calls does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fakehost/fake_host.h"
#include "values/text_line.h"
#include "values/texts.h"
#include "util/utf8.h"

namespace {

// Strict UTF-8 of one to three bytes per character (the line's 16-bit
// characters); the number of characters, or -1 for a bad sequence.
int32_t CountUtf8(const std::string& Text) {
  int32_t Count = 0;
  for (size_t Index = 0; Index < Text.size(); ++Count) {
    auto Lead = static_cast<uint8_t>(Text[Index]);
    // The lead byte gives the length: 0xC4 & 0xE0 is 0xC0, so two bytes. A continuation byte or
    // the lead of a four-byte character matches none of the tests and gives 0, which is rejected.
    size_t Length = Lead < 0x80 ? 1 : (Lead & 0xE0) == 0xC0 ? 2 : (Lead & 0xF0) == 0xE0 ? 3 : 0;
    if (Length == 0 || Index + Length > Text.size()) return -1;
    for (size_t Next = 1; Next < Length; ++Next) {
      if ((static_cast<uint8_t>(Text[Index + Next]) & 0xC0) != 0x80) return -1;
    }
    Index += Length;
  }
  return Count;
}

std::string LineUtf8() {
  // A 16-bit character takes at most three bytes of UTF-8, so this has room for a full line. The
  // encoder appends at Length and moves it on.
  char Buffer[3 * TEXT_LINE_SIZE];
  int32_t Length = 0;
  for (int32_t Index = 0; Index < TEXT_LINE_SIZE && TextLine[Index] != 0; ++Index) {
    Zvm_Utf8_Encode(Buffer, &Length, TextLine[Index]);
  }
  return std::string(Buffer, static_cast<size_t>(Length));
}

// The text of a record in a language, as the line shows it.
std::string Shown(const SprachText* Text, int32_t Language) {
  // The language comes first because Text_AppendText picks the string by it, and the line is
  // emptied because the text is appended. A null record appends nothing, so the result is "".
  Menu_SetLanguage(Language);
  TextLine[0] = 0;
  Text_AppendText(Text);
  return LineUtf8();
}

class TextsTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }
};

// Every record has a text in all seventeen languages, valid UTF-8 that fits
// the line, and reads the same through the line; only the empty line of a
// page is empty.
TEST_F(TextsTest, EveryRecordHasAllSeventeenLanguages) {
  // Keeps the loop from passing on an empty or badly shortened table.
  ASSERT_GT(TXT_ANZAHL, 200);
  for (int32_t Record = 0; Record < TXT_ANZAHL; ++Record) {
    const SprachText* Text = Txt_Alle[Record];
    ASSERT_NE(Text, nullptr) << Record;
    for (int32_t Language = 0; Language < TEXT_LANGUAGE_COUNT; ++Language) {
      // The test must stop here on null, because building a std::string from a null pointer is
      // undefined.
      ASSERT_NE(Text->Text[Language], nullptr) << "record " << Record << " language " << Language;
      std::string Utf8 = Text->Text[Language];
      // A bad sequence gives -1, so the check for more than 0 catches it along with an empty text.
      int32_t Characters = CountUtf8(Utf8);
      if (Text != &Txt_Leerzeile) {
        EXPECT_GT(Characters, 0) << "record " << Record << " language " << Language << ": " << Utf8;
      }
      // One position of the line belongs to the terminator, which leaves 31 of 32 for characters;
      // a longer text would be cut and also fail the comparison below.
      EXPECT_LE(Characters, TEXT_LINE_SIZE - 1) << Utf8;
      EXPECT_EQ(Shown(Text, Language), Utf8);
    }
  }
}

// Each list entry is a record of the table or a member without text.
TEST_F(TextsTest, ListsNameRecordsOfTheTable) {
  // Holds the addresses of the records, so an entry must be the table's own object; another record
  // with equal words does not pass.
  std::set<const SprachText*> Records(Txt_Alle, Txt_Alle + TXT_ANZAHL);
  for (int32_t List = 0; List < TXT_LISTEN_ANZAHL; ++List) {
    const TextList* Texts = TxtListe_Alle[List];
    ASSERT_GT(Texts->Count, 0);
    EXPECT_NE(Texts->Entries[0], nullptr) << List;
    for (int32_t Member = 0; Member < Texts->Count; ++Member) {
      const SprachText* Entry = Text_ListEntry(Texts, Member);
      if (Entry != nullptr) {
        EXPECT_TRUE(Records.count(Entry)) << List << " member " << Member;
      }
    }
    // Count itself is one past the last number and must give null, not a read beyond the entries.
    EXPECT_EQ(Text_ListEntry(Texts, Texts->Count), nullptr);
  }
}

// Each language is named in its own words, in every menu language.
TEST_F(TextsTest, LanguagesAreNamedInTheirOwnWords) {
  // The list is indexed by language number, so entry 16 is the name of LANGUAGE_HU and the counts
  // must agree.
  ASSERT_EQ(TxtListe_Sprache.Count, TEXT_LANGUAGE_COUNT);
  for (int32_t Menu : {LANGUAGE_DE, LANGUAGE_RU, LANGUAGE_HU}) {
    EXPECT_EQ(Shown(Text_ListEntry(&TxtListe_Sprache, 16), Menu), "Magyar");
    EXPECT_EQ(Shown(Text_ListEntry(&TxtListe_Sprache, 0), Menu), "Deutsch");
    // The literal is split because a hex escape takes in the hex digits that follow it, and the e
    // of "esky" is one.
    EXPECT_EQ(Shown(Text_ListEntry(&TxtListe_Sprache, 7), Menu), "\xC4\x8C" "esky");
    EXPECT_EQ(Shown(Text_ListEntry(&TxtListe_Sprache, 13), Menu),
              "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9");
  }
  // Nothing for a number beyond the list.
  EXPECT_EQ(Text_ListEntry(&TxtListe_Sprache, 17), nullptr);
  EXPECT_EQ(Shown(Text_ListEntry(&TxtListe_Sprache, 17), LANGUAGE_DE), "");
  // A set drops duplicates, so 17 names left means that no two languages share one.
  std::set<std::string> Names;
  for (int32_t Language = 0; Language < TEXT_LANGUAGE_COUNT; ++Language) {
    Names.insert(Shown(Text_ListEntry(&TxtListe_Sprache, Language), LANGUAGE_EN));
  }
  EXPECT_EQ(Names.size(), 17u);
}

TEST_F(TextsTest, OneTextInSeveralLanguages) {
  struct Case {
    const SprachText* Text;
    int32_t Language;
    const char* Shown;
  };
  const Case Cases[] = {
      {&Txt_Pumpe, LANGUAGE_DE, "Pumpe"},
      {&Txt_Pumpe, LANGUAGE_EN, "Pump"},
      {&Txt_Pumpe, LANGUAGE_FR, "Pompe"},
      {&Txt_Pumpe, LANGUAGE_RU, "\xD0\x9D\xD0\xB0\xD1\x81\xD0\xBE\xD1\x81"},
      {&Txt_Nein, LANGUAGE_DE, "Nein"},
      {&Txt_Nein, LANGUAGE_EN, "No"},
      {&Txt_Nein, LANGUAGE_TR, "Hay\xC4\xB1r"},
      // The short names the system fixes per language.
      {&Txt_AnforderungKurz, LANGUAGE_DE, "Anf."},
      {&Txt_AnforderungKurz, LANGUAGE_IT, "Dem."},
      {&Txt_HeizkreisKurz, LANGUAGE_DE, "HK"},
      {&Txt_HeizkreisKurz, LANGUAGE_FR, "CC"},
      {&Txt_HeizkreisKurz, LANGUAGE_PL, "HC"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Shown(C.Text, C.Language), C.Shown) << C.Language;
}

// Members whose German or English text the system gives, by list and number.
TEST_F(TextsTest, MembersStandAtTheirNumbers) {
  struct Case {
    const TextList* List;
    int32_t Member;
    int32_t Language;
    const char* Shown;
  };
  // The numbers are fixed positions: a text inserted into a list or removed from it shifts the
  // later members and shows up here as a wrong word.
  const Case Cases[] = {
      {&TxtListe_JaNein, 0, LANGUAGE_DE, "Nein"},
      {&TxtListe_JaNein, 1, LANGUAGE_EN, "Yes"},
      {&TxtListe_Aktivierung, 0, LANGUAGE_DE, "Deaktiviert"},
      {&TxtListe_Aktivierung, 2, LANGUAGE_DE, "Schalter"},
      {&TxtListe_RelaisFunktion, 2, LANGUAGE_EN, "Col. pump"},
      {&TxtListe_RelaisFunktion, 12, LANGUAGE_EN, "Sec. ext. HX"},
      {&TxtListe_RelaisFunktion, 25, LANGUAGE_EN, "Solid fuel boiler"},
      {&TxtListe_RelaisFunktion, 38, LANGUAGE_EN, "Valve DHW preheat."},
      {&TxtListe_RelaisFunktion, 39, LANGUAGE_EN, "HC pump"},
      {&TxtListe_RelaisFunktion, 49, LANGUAGE_EN, "RTH5 HC"},
      {&TxtListe_RelaisFunktion, 63, LANGUAGE_EN, "Mixer cl. SFB"},
      {&TxtListe_RelaisFunktion, 69, LANGUAGE_EN, "Emerg. shutd. HC"},
      {&TxtListe_RelaisFunktion, 72, LANGUAGE_EN, "Backup cooling"},
      {&TxtListe_SensorFunktion, 3, LANGUAGE_EN, "Collector"},
      {&TxtListe_SensorFunktion, 22, LANGUAGE_EN, "Sink heat exc."},
      {&TxtListe_HeizkreisBetriebsstatus, 7, LANGUAGE_DE, "BW-Vorrang"},
      {&TxtListe_HeizkreisBetriebsstatus, 19, LANGUAGE_DE, "\xC3\x9C" "berw\xC3\xA4rme"},
      {&TxtListe_HeizkreisBetriebsstatus, 21, LANGUAGE_EN, "Emerg. shutd. HC"},
      {&TxtListe_HeizkreisBetriebsart, 5, LANGUAGE_DE, "Aus"},
      {&TxtListe_EstrichPhase, 7, LANGUAGE_EN, "Cancelled"},
      {&TxtListe_AnlageWfTyp, 12, LANGUAGE_EN, "Flow rate mon."},
      {&TxtListe_SolarWfTyp, 15, LANGUAGE_EN, "Rise"},
      {&TxtListe_HeizungWfTyp, 4, LANGUAGE_EN, "Circulation"},
      {&TxtListe_ObjektStatus, 7, LANGUAGE_DE, "OK"},
      {&TxtListe_ObjektStatus, 10, LANGUAGE_DE, "Aktiv"},
      {&TxtListe_FunktionskontrolleStatus, 5, LANGUAGE_EN, "Deactivated"},
      {&TxtListe_FunktionsStatus, 28, LANGUAGE_EN, "Min. runt."},
      {&TxtListe_StatusMenuVerknuepfung, 0, LANGUAGE_EN, "System"},
      {&TxtListe_StatusMenuVerknuepfung, 67, LANGUAGE_EN, "Info"},
      {&TxtListe_Tagesgruppe, 0, LANGUAGE_DE, "Mo-So"},
      {&TxtListe_Tagesgruppe, 9, LANGUAGE_EN, "Sun"},
      {&TxtListe_TastenTest, 7, LANGUAGE_DE, "FUNC2"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Shown(Text_ListEntry(C.List, C.Member), C.Language), C.Shown) << C.Member;
  }
  // Several numbers share one text.
  EXPECT_EQ(Text_ListEntry(&TxtListe_RelaisFunktion, 19), Text_ListEntry(&TxtListe_RelaisFunktion, 14));
  // Compares addresses: both numbers must lead to the same record, not merely to equal words.
  EXPECT_EQ(Text_ListEntry(&TxtListe_RelaisFunktion, 18), Text_ListEntry(&TxtListe_RelaisFunktion, 17));
  EXPECT_EQ(Text_ListEntry(&TxtListe_RelaisFunktion, 66), Text_ListEntry(&TxtListe_RelaisFunktion, 26));
  // A count of 74 makes 73 the last valid number, so a member added at the end needs this line
  // changed too.
  EXPECT_EQ(TxtListe_RelaisFunktion.Count, 74);
  EXPECT_EQ(TxtListe_SensorFunktion.Count, 78);
  EXPECT_EQ(TxtListe_FunktionsStatus.Count, 32);
  EXPECT_EQ(TxtListe_HeizkreisBetriebsstatus.Count, 22);
}

}  // namespace
