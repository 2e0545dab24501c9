// The tune information dialog's choices and its OK, and editing tunes through it.
#include <gtest/gtest.h>

#include "library_fixture.h"

namespace tw {
namespace {

using testing::Keys;
using testing::Workbench;

// Edits tunes through the information dialog with a callback in the user's place, then reads the
// library back to see what was stored or made. Most tests go through EditTitles of the shared
// workbench; one drives the dialog's model directly to see which field it refuses, and the last
// builds its own commands to watch the player texts. The fixture gives each of two tunes its own
// category and artist, so editing both together finds nothing in common.
struct Fixture : Workbench {
  Fixture() {
    jazz = lib.categories.AddCategory("Jazz");
    rock = lib.categories.AddCategory("Rock");
    bach = lib.artists->AddArtist("Johann S.", "Bach");
    beatles = lib.artists->AddArtist(" The", "Beatles");  // stored with a blank, as older files have it
    a = lib.Add("Air", jazz, bach);
    b = lib.Add("Blackbird", rock, beatles);
  }
  // Both counts start at 2, so anything a dialog creates shows as a 3.
  size_t Categories() const { return lib.categories.Items().size(); }
  size_t Artists() const { return lib.artists->Items().size(); }
  int32_t jazz = 0, rock = 0, bach = 0, beatles = 0, a = 0, b = 0;
};

TEST(TuneAdder, OneTuneOkWithoutChangesKeepsItsKeysAndMakesNothing) {
  Fixture f;
  // Tune b matters here because its artist is stored as " The": the shown "Beatles, The" has to
  // lead back to the same key and not make a second artist.
  for (const int32_t key : {f.a, f.b}) {
    const TTuneRec before = f.lib.Read(key);
    f.commands->EditTitles(Keys({key}));
    const TTuneRec after = f.lib.Read(key);
    EXPECT_EQ(after.CategoryKey, before.CategoryKey) << before.Title;
    EXPECT_EQ(after.ArtistKey, before.ArtistKey) << before.Title;
    EXPECT_EQ(after.Title, before.Title);
  }
  EXPECT_EQ(f.Categories(), 2u);
  EXPECT_EQ(f.Artists(), 2u);
  EXPECT_TRUE(f.lib.box.shown.empty());
}

TEST(TuneAdder, WhatTheDialogOffersForOneTuneAndForSeveral) {
  Fixture f;
  std::vector<TuneAdderModel> seen;
  f.editDialog = [&](TuneAdderModel& m) {
    // Copied before the changes below, so the recorded texts are those the dialog opened with.
    seen.push_back(m);
    m.Cancel();
    m.CategoryText.clear();  // so the OK of the fixture ends as cancelled
  };
  f.commands->EditTitles(Keys({f.b}));
  f.commands->EditTitles(Keys({f.a, f.b}));
  // Stops the test here if a dialog did not open, as the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].SeveralTunes());
  EXPECT_EQ(seen[0].TitleText, "Blackbird");
  EXPECT_EQ(seen[0].ArtistText, "Beatles, The");
  EXPECT_EQ(seen[0].CategoryText, "Rock");
  EXPECT_EQ(seen[0].CategoryItems, (std::vector<std::string>{"Jazz", "Rock"}));
  EXPECT_EQ(seen[0].ArtistItems, (std::vector<std::string>{"Bach, Johann S.", "Beatles, The"}));

  EXPECT_TRUE(seen[1].SeveralTunes());
  EXPECT_EQ(seen[1].TitleText, "Not applicable");
  EXPECT_EQ(seen[1].ArtistText, "<No common artists>");
  EXPECT_EQ(seen[1].CategoryText, "<No common categories>");
  // The two real artists take positions 0 and 1, so the prompt comes right after them at 2. The
  // categories work the same way.
  EXPECT_EQ(seen[1].ArtistIndex, 2);
  EXPECT_EQ(seen[1].CategoryIndex, 2);
  EXPECT_EQ(f.lib.Read(f.b).Title, "Blackbird");
}

TEST(TuneAdder, SeveralTunesKeepTheirOwnValuesAndTitles) {
  Fixture f;
  f.commands->EditTitles(Keys({f.a, f.b}));  // both "<No common ...>" entries stay chosen
  EXPECT_EQ(f.lib.Read(f.a).ArtistKey, f.bach);
  EXPECT_EQ(f.lib.Read(f.b).ArtistKey, f.beatles);
  EXPECT_EQ(f.lib.Read(f.a).CategoryKey, f.jazz);
  EXPECT_EQ(f.lib.Read(f.b).CategoryKey, f.rock);

  // A common category chosen from the list; the last real item gives its key, not "leave".
  f.editDialog = [](TuneAdderModel& m) {
    // Index and text are set together, as a pick from the list would leave them. Position 1 is
    // Rock, right before the prompt at 2, so an off-by-one in the test for the prompt would show
    // here.
    m.CategoryIndex = 1;
    m.CategoryText = m.CategoryItems[1];
  };
  f.commands->EditTitles(Keys({f.a, f.b}));
  EXPECT_EQ(f.lib.Read(f.a).CategoryKey, f.rock);
  EXPECT_EQ(f.lib.Read(f.b).CategoryKey, f.rock);
  // The "Not applicable" shown as the title for several tunes must never be written to them.
  EXPECT_EQ(f.lib.Read(f.a).Title, "Air");
  // The artist prompt was left chosen, so each tune keeps its own artist while the category
  // changes.
  EXPECT_EQ(f.lib.Read(f.a).ArtistKey, f.bach);
  EXPECT_EQ(f.commands->TuneInfo.TuneCatKey, f.rock);
}

TEST(TuneAdder, OkChecksBothTextsBeforeItMakesAnything) {
  struct Case {
    const char* artist;
    const char* category;
    bool accepted;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Newman, Randy", "   ", false},  // a blank category makes nothing, not even the artist
           {",", "Blues", false},            // a text that names nobody
           {" , ", "Blues", false},
           {"", "Blues", false},
           {"Newman, Randy", "Blues", true},
       }) {
    // A new library for each row, so that the counts start at 2 again.
    Fixture f;
    f.editDialog = [&](TuneAdderModel& m) {
      m.ArtistText = c.artist;
      m.CategoryText = c.category;
    };
    f.commands->EditTitles(Keys({f.a}));
    const std::string why = std::string(c.artist) + "|" + c.category;
    // An accepted row adds one category and one artist. A refused row must leave both counts at 2
    // even when one of its texts is good, as "Newman, Randy" is beside a blank category.
    EXPECT_EQ(f.Categories(), c.accepted ? 3u : 2u) << why;
    EXPECT_EQ(f.Artists(), c.accepted ? 3u : 2u) << why;
    EXPECT_EQ(f.lib.Read(f.a).CategoryKey, c.accepted ? f.lib.categories.KeyOfName("Blues") : f.jazz) << why;
  }
}

// A refused OK names the field to mend, the artist first, and makes nothing. A "<No common ...>"
// prompt is a choice only as the item itself; with letters typed into it, it names nobody.
TEST(TuneAdder, OkNamesTheFieldThatNamesNothing) {
  struct Case {
    bool several;
    const char* artist;
    const char* category;
    TuneField invalid;
  };
  // Brackets alone do not make a prompt: "<Newman>" and "<Blues>" pass as ordinary names. For one
  // tune, the text of a prompt is refused as a category.
  for (const Case& c : std::initializer_list<Case>{
           {false, "", "Blues", TuneField::Artist},
           {false, " , ", "", TuneField::Artist},  // both wanting: the artist comes first
           {false, "Newman, Randy", " ", TuneField::Category},
           {true, "<No common Bachartists>", "Blues", TuneField::Artist},
           {true, "Bach<no common artist selected>", "Blues", TuneField::Artist},
           {true, "<No common artists>", "<No common Bluescategories>", TuneField::Category},
           {false, "Newman, Randy", "<no common category selected>", TuneField::Category},
           {true, "<No common artists>", "<No common categories>", TuneField::None},  // the items, chosen
           {false, "<Newman>", "<Blues>", TuneField::None},
       }) {
    Fixture f;
    // Built directly and not through EditTitles, so that InvalidField and Accepted can be read
    // after the OK.
    TuneAdderModel m(f.lib.categories, *f.lib.artists, &f.lib.box);
    if (c.several) {
      // No common values are passed, so the "<No common ...>" prompts that the rows for several
      // tunes rely on are among the items.
      m.ShowForTunes(2, "", "", "");
    } else {
      m.ShowForOneTune("Air", "Johann S.", "Bach", "Jazz");
    }
    // Set after the show call, which fills in the dialog's opening texts.
    m.ArtistText = c.artist;
    m.CategoryText = c.category;
    TuneChoice choice;
    const std::string why = std::string(c.artist) + "|" + c.category;
    EXPECT_EQ(m.Ok(choice), c.invalid == TuneField::None) << why;
    EXPECT_EQ(m.InvalidField(), c.invalid) << why;
    EXPECT_EQ(m.Accepted(), c.invalid == TuneField::None) << why;
    // Accepted rows are not counted, as one of them picks the prompts and another types new names.
    if (c.invalid != TuneField::None) {
      EXPECT_EQ(f.Categories(), 2u) << why;
      EXPECT_EQ(f.Artists(), 2u) << why;
    }
  }
}

TEST(TuneAdder, TypedNamesAreTrimmedBeforeTheyAreLookedUp) {
  Fixture f;
  f.editDialog = [](TuneAdderModel& m) {
    m.TitleText = "Let It Be";
    // Each part is trimmed by itself and compared without regard to case, so this finds the stored
    // "Beatles" and " The" although neither is written this way.
    m.ArtistText = "  beatles ,  THE ";
    m.CategoryText = "  Rock ";
  };
  f.commands->EditTitles(Keys({f.a}));
  EXPECT_EQ(f.Categories(), 2u);
  EXPECT_EQ(f.Artists(), 2u);
  const TTuneRec tune = f.lib.Read(f.a);
  EXPECT_EQ(tune.CategoryKey, f.rock);
  EXPECT_EQ(tune.ArtistKey, f.beatles);
  EXPECT_EQ(tune.Title, "Let It Be");
  // The stored artist keeps its bytes.
  std::string first, last;
  // Finding the artist through a trimmed name must not rewrite the stored one.
  f.lib.artists->NamesOfKey(f.beatles, first, last);
  EXPECT_EQ(first, " The");

  // A long new category is stored cut, and typing it again finds it.
  const std::string longName(50, 'z');
  f.editDialog = [&](TuneAdderModel& m) { m.CategoryText = longName; };
  f.commands->EditTitles(Keys({f.a}));
  // The second edit has to look for the cut name. Looking for all 50 letters would miss the
  // shorter stored one and make a fourth category with a key of its own.
  f.commands->EditTitles(Keys({f.b}));
  EXPECT_EQ(f.Categories(), 3u);
  EXPECT_EQ(f.lib.Read(f.a).CategoryKey, f.lib.Read(f.b).CategoryKey);
}

TEST(TuneAdder, ThePlayingTuneUpdatesThePlayerPanel) {
  Fixture f;
  std::vector<std::string> texts;
  CommandHooks hooks;
  // The hook does the dialog's whole work: it types a title, lets Ok fill the choice and passes on
  // its result.
  hooks.tuneDialog = [](TuneAdderModel& m, TuneChoice& choice) {
    m.TitleText = " Aria ";
    return m.Ok(choice);
  };
  // Names the edited tune as the one playing, which is what makes the edit reach the player texts.
  hooks.playingKey = [&] { return f.a; };
  hooks.playerTexts = [&](const std::string& t, const std::string& artist, const std::string& cat) {
    texts = {t, artist, cat};
  };
  LibraryCommands commands(f.views, f.cats, f.albs, f.lib.Model(), f.lib.box, hooks);
  commands.EditTitles(Keys({f.a}));
  // The title arrives trimmed, and the artist reads first name first, not as the dialog's "Bach,
  // Johann S.".
  EXPECT_EQ(texts, (std::vector<std::string>{"Aria", "Johann S. Bach", "Jazz"}));
}

}  // namespace
}  // namespace tw
