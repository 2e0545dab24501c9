/*
 * Checks how tunes become grid rows and how rows are measured, drawn, totalled and turned back
 * into records. A tune goes in through AppendRow, AppendAlbumRow or AddTuneRow; its texts are read
 * with Cell, its data with RowObject or RowToRecord, and WriteRows gives bytes that ParseRecords
 * must read back. Row 0 always holds the titles, and a grid without tunes keeps one blank data
 * row. The width tests replace the text measuring or attach a view of known width, so the expected
 * pixels can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <climits>

#include "grid_fixture.h"
#include "store/listpanel.h"
#include "store/recordfile.h"

namespace tw {
namespace {

using testing::AllKeys;
using testing::MakeAlbum;
using testing::MakeCategoryGrid;
using testing::MakeMainGrid;
using testing::Tune;
using testing::TuneFields;

// A fresh grid counts two rows, the titles and one blank. The first tune takes the blank row, so
// the count grows only with the second.
TEST(GridRows, AppendFillsTheBlankRowFirst) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_FALSE(grid.HasRowObject(1));
  grid.AppendRow(Tune(1));
  EXPECT_EQ(grid.RowCount(), 2);
  grid.AppendRow(Tune(2));
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"1", "2"}));

  // The title row and the row just past the end are both refused: tune 9 appears nowhere and the
  // titles stay.
  grid.FillRow(Tune(9), 0);
  grid.FillRow(Tune(9), grid.RowCount());
  EXPECT_EQ(grid.FindRowByKey(9), -1);
  EXPECT_EQ(grid.Cell(0, 0), "Category");
}

TEST(GridRows, CellTextsOfTheColumnSets) {
  // Dates are counted in days: 36526 is 2000-01-01 and its .75 is a time of day that the cell
  // drops. The fixture builds the duration from whole minutes, so 61 seconds read 1:00.
  TuneFields fields{5, "Toccata", "Bach", "Johann", "", 61, 1234567, 36526.75, 45000.0, "/m/t.mid", "RMI"};
  TMyStringGrid main;
  MakeMainGrid(main);
  main.AppendRow(Tune(fields));
  // An empty category is shown as one blank, not as an empty text.
  const std::vector<std::string> mainCells = {" ",         "Johann Bach", "Toccata",  "1:00",      "RMI",
                                              "1,234,567", "2000-01-01",  "/m/t.mid", "2023-03-15"};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(main.Cell(c, 1), mainCells[static_cast<size_t>(c)]) << "column " << c;

  TMyStringGrid category;
  MakeCategoryGrid(category);
  // Short numbers are padded on the left to eight characters, so 512 gets five blanks, while
  // 1,234,567 with its nine gets none. This grid has no category column, so the size is in column
  // 4 instead of 5.
  fields.size = 512;
  category.AppendRow(Tune(fields));
  EXPECT_EQ(category.Cell(0, 1), "Johann Bach");
  EXPECT_EQ(category.Cell(4, 1), "     512");
  EXPECT_EQ(category.Cell(7, 1), "2023-03-15");

  TMyStringGrid album;
  MakeAlbum(album, {});
  fields.first = fields.last = "";
  album.AppendAlbumRow(Tune(fields));
  EXPECT_EQ(album.Cell(0, 1), " ");
  EXPECT_EQ(album.Cell(2, 1), "1:00");
  // The separator is the caller's choice, and the minus sign counts towards the eight characters.
  EXPECT_EQ(FormatNumberN(-1234, "."), "  -1.234");
}

TEST(GridRows, RowToRecordWritesOnlyWhatTheRowCarries) {
  TMyStringGrid album;
  MakeAlbum(album, {});
  TTuneRec source = Tune(TuneFields{.key = 3,
                                    .title = "Air",
                                    .last = " Bach ",
                                    .category = "Baroque",
                                    .seconds = 90,
                                    .size = 777,
                                    .stamp = 1.0,
                                    .obtained = 2.0,
                                    .origin = "/x.mid"});
  source.AlbumKey = 12;
  album.AppendAlbumRow(source);

  TTuneRec target;
  // These fields are filled beforehand to show what the call leaves alone. The source's date stamp
  // of 1.0 must not replace 99.0, since an album row does not carry it.
  target.Live = true;
  target.SlotNo = 44;
  target.DateStamp = 99.0;
  album.RowToRecord(1, target);
  EXPECT_EQ(target.FullName, "Bach");  // rebuilt, no leading blank
  EXPECT_EQ(target.AlbumKey, 12);
  EXPECT_EQ(target.FileSize, 777);
  EXPECT_EQ(target.Crc, source.Crc);
  EXPECT_EQ(target.Origin, "");  // album rows keep no origin
  EXPECT_TRUE(target.Live);
  EXPECT_EQ(target.SlotNo, 44);
  EXPECT_EQ(target.DateStamp, 99.0);

  TTuneRec untouched = target;
  // The album has the title row and one tune, so row 2 does not exist and the record must come
  // back unchanged.
  album.RowToRecord(2, untouched);
  EXPECT_EQ(untouched, target);
}

TEST(GridRows, WriteRowsReadsBackThroughTheRecordCodec) {
  TMyStringGrid album;
  MakeAlbum(album, {});
  std::string bytes;
  // The blank row of an empty album is not written as a record.
  album.WriteRows(bytes);
  EXPECT_TRUE(bytes.empty());

  for (int32_t k : {30, 10, 20}) {
    TTuneRec r = Tune(TuneFields{.key = k,
                                 .title = "Title " + std::to_string(k),
                                 .last = "Last",
                                 .first = "First",
                                 .category = "Cat",
                                 .seconds = k,
                                 .size = k * 100});
    r.AlbumKey = 5;
    album.AppendAlbumRow(r);
  }
  album.WriteRows(bytes);
  // Records have a fixed size, so the length alone gives their number. ASSERT ends the test here
  // if it is wrong, before the loop indexes into the result.
  ASSERT_EQ(bytes.size(), 3 * kTuneRecSize);
  const std::vector<TTuneRec> back = ParseRecords<TTuneRec>(bytes);
  ASSERT_EQ(back.size(), 3u);
  const int32_t order[] = {30, 10, 20};
  for (size_t i = 0; i < 3; ++i) {
    // Starts from a default record, so fields that the row does not carry must also read back from
    // the bytes as defaults.
    TTuneRec expected;
    album.RowToRecord(static_cast<int>(i) + 1, expected);
    EXPECT_EQ(back[i], expected);
    EXPECT_EQ(back[i].TuneKey, order[i]);
    EXPECT_EQ(back[i].FileSize, order[i] * 100);
    EXPECT_EQ(back[i].FullName, "First Last");
    EXPECT_FALSE(back[i].Live);
  }
}

TEST(GridRows, MergedAlbumRowsKeepEveryField) {
  TMyStringGrid from;
  TMyStringGrid into;
  MakeAlbum(from, {});
  MakeAlbum(into, {1});
  TTuneRec rec = Tune(TuneFields{.key = 2,
                                 .title = "Song",
                                 .last = "Doe",
                                 .first = "Jane",
                                 .category = "Pop",
                                 .seconds = 95,
                                 .size = 4321});
  rec.FileType = "RMI";
  rec.AlbumKey = 8;
  from.AppendAlbumRow(rec);
  // The copied row takes the album key given here, 7, in place of the 8 it had in its own grid.
  // Everything else must arrive unchanged.
  into.AppendRowsFromGrid(from, 7);

  ASSERT_EQ(into.RowCount(), 3);
  const TShortRec* merged = into.RowObject(2);
  EXPECT_EQ(merged->AlbumKey, 7);
  EXPECT_EQ(merged->FileType, "RMI");
  EXPECT_EQ(merged->FileSize, 4321);
  EXPECT_EQ(merged->Crc, rec.Crc);
  // The fixture gives tune 1 a size of 0, so the sum equals the size of the merged tune.
  EXPECT_EQ(GridTotalBytes(into), 4321 + Tune(1).FileSize);

  std::string bytes;
  into.WriteRows(bytes);
  const std::vector<TTuneRec> back = ParseRecords<TTuneRec>(bytes);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].FileSize, 4321);
  EXPECT_EQ(back[1].FileType, "RMI");
  EXPECT_EQ(back[1].Crc, rec.Crc);
}

TEST(GridTotals, SumInSixtyFourBits) {
  TMyStringGrid grid;
  MakeMainGrid(grid);
  // The blank row adds nothing to the totals or to the count.
  EXPECT_EQ(GridTotalSeconds(grid), 0);
  EXPECT_EQ(GridTitleCount(grid), 0);
  // Three times INT32_MAX is 6,442,450,941, which a 32-bit sum could not hold.
  for (int32_t k : {1, 2, 3})
    grid.AppendRow(Tune(TuneFields{.key = k, .title = "t", .seconds = INT32_MAX, .size = INT32_MAX}));
  EXPECT_EQ(GridTotalSeconds(grid), 3LL * INT32_MAX);
  EXPECT_EQ(GridTotalBytes(grid), 3LL * INT32_MAX);
  EXPECT_EQ(GridTitleCount(grid), 3);
}

// A proportional stand-in font: "W" is wide, "i" narrow, the rest between.
int StandInWidth(std::string_view t) {
  int w = 0;
  for (char c : t) w += c == 'W' ? 12 : c == 'i' ? 3 : 7;
  return w;
}

const std::vector<std::string> kMainColumns = {"Category", "Artist", "Title", "Duration", "Type",
                                               "Size",     "Date stamp", "Origin", "Date obtained"};

TEST(GridColumns, TitlesAndWidths) {
  TMyStringGrid grid;
  grid.SetColCount(3);
  grid.SetColumnTitles({});
  EXPECT_EQ(grid.Cell(0, 0), "Column 0");
  EXPECT_EQ(grid.Cell(2, 0), "Column 2");
  // "Column 0" needs 8 * 7 + 6 = 62 pixels, so the 64 it already has are enough.
  EXPECT_EQ(grid.ColWidth(0), 64);  // already wider than its title

  grid.SetWidth(300);
  grid.SetColumnTitles({" Artist ", "Title", "Duration", "Extra"});
  // Four titles widen the grid from three columns to four, and blanks around a title are dropped.
  // The grid's 300 pixels are shared evenly, 75 for each column.
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.Cell(0, 0), "Artist");
  EXPECT_EQ(grid.ColWidth(3), 75);

  grid.SetWidth(200);  // too narrow for "Date obtained" when shared evenly
  grid.SetColumnTitles({"Artist", "Title", "Duration", "Date obtained"});
  // The even share is 200 / 4 = 50. "Artist" needs 6 * 7 + 6 = 48 and keeps the share, while the
  // longer two titles get what they need, 62 and 97.
  EXPECT_EQ(grid.ColWidth(0), 50);
  EXPECT_EQ(grid.ColWidth(2), 8 * 7 + 6);
  EXPECT_EQ(grid.ColWidth(3), 13 * 7 + 6);
  grid.SetColumnTitles({" Artist ", "Title", "Duration", "Extra"});

  grid.AppendRow(Tune(TuneFields{.key = 1, .title = "A much longer title"}));
  grid.FitColumn(1);
  EXPECT_EQ(grid.ColWidth(1), 19 * 7 + 6);
  grid.FitColumn(3);  // shrinks to the title
  EXPECT_EQ(grid.ColWidth(3), 5 * 7 + 6);
  grid.SetColWidth(1, 500);
  // Fitting one row can only widen a column, whereas FitColumn above could also narrow it.
  grid.FitRowWidths(1);  // never shrinks
  EXPECT_EQ(grid.ColWidth(1), 500);
}

TEST(GridColumns, FittingMeasuresOnlyTheWidestCandidatesAndStaysExact) {
  // The bound counts every letter as "W", so it never falls short, and it tells the long texts from the short ones.
  const auto width = StandInWidth;
  TMyStringGrid grid;
  grid.SetColumnTitles(kMainColumns);
  int measured = 0;
  // The comma operator counts the call first and then returns the real width.
  grid.TextFormat().TextWidth = [&](std::string_view t) { return ++measured, width(t); };
  grid.TextFormat().TextWidthBound = [](std::string_view t) { return static_cast<int>(t.size()) * 12; };
  // The longest text is not the widest: "WWWWWW" (72) beats "iiiiiiiiiii" (33).
  const std::vector<std::string> titles = {"iiiiiiiiiii", "WWWWWW", "ab", "iiiiiiiiii", "WWWWWW", "x"};
  for (size_t i = 0; i < titles.size(); ++i) {
    grid.AppendRow(Tune(TuneFields{.key = static_cast<int32_t>(i + 1), .title = titles[i]}));
  }
  for (int i = 0; i < 500; ++i) grid.AppendRow(Tune(TuneFields{.key = 100 + i, .title = "a"}));
  // Adding the rows may have measured texts too, so the count starts again just before the fit.
  measured = 0;
  // The bounds are 132 and 120 for the two "i" texts and 72 for "WWWWWW". Once 72 has been
  // measured, no text with a bound of 72 or less can be wider, which rules out "Title" with 60 and
  // every "a" with 12.
  grid.FitColumn(2);
  EXPECT_EQ(grid.ColWidth(2), 72 + 6);
  EXPECT_LE(measured, 5);  // the few candidates, each distinct text once; never the 500 short rows
}

TEST(GridColumns, FittingAllColumnsAtOnceGivesEachColumnItsOwnWidest) {
  // Each column's widest text sits in a different row, and the texts with the largest bound are not
  // the widest, so a fit that mixed up columns or rows would show.
  const auto width = StandInWidth;
  TMyStringGrid grid;
  grid.SetColumnTitles(kMainColumns);
  grid.TextFormat().TextWidth = width;
  grid.TextFormat().TextWidthBound = [](std::string_view t) { return static_cast<int>(t.size()) * 12; };
  // In the title column "iiiiiiiiii" has the bound 120 but is 30 wide, while "WWWWW" has the bound
  // 60 and is 60 wide. The category column is set up the same way between rows 2 and 3.
  grid.AppendRow(Tune(TuneFields{.key = 1, .title = "iiiiiiiiii", .last = "WWW", .category = "Jazz",
                                 .size = 1234567, .stamp = 45000, .origin = "/a/WWWWWWW"}));
  grid.AppendRow(Tune(TuneFields{.key = 2, .title = "WWWWW", .last = "iiiiiiii", .category = "WWWWWWWW",
                                 .seconds = 3725, .obtained = 46000, .origin = "/iiiiiiiiiiiiiiii"}));
  grid.AppendRow(Tune(TuneFields{.key = 3, .title = "ab", .category = "iiiiiiiiiiii", .type = "WWWW"}));
  grid.FitAllColumns();
  std::vector<int> together;
  for (int c = 0; c < grid.ColCount(); ++c) together.push_back(grid.ColWidth(c));
  for (int c = 0; c < grid.ColCount(); ++c) {
    SCOPED_TRACE(c);
    // Set to 1 first, so the width compared below can only come from the new fit and not be left
    // over from fitting all columns.
    grid.SetColWidth(c, 1);
    grid.FitColumn(c);
    EXPECT_EQ(grid.ColWidth(c), together[static_cast<size_t>(c)]);
    // The widest text is found again by measuring each cell, title row included, without any
    // bound. The 6 added below is the margin beside the text.
    int widest = 0;
    for (int r = 0; r < grid.RowCount(); ++r) widest = std::max(widest, width(grid.Cell(c, r)));
    EXPECT_EQ(grid.ColWidth(c), widest + 6);
  }
}

TEST(GridColumns, ATitleAddedOutsideABulkFillWidensItsColumns) {
  TMyStringGrid grid;
  grid.SetColumnTitles(kMainColumns);
  grid.AppendRow(Tune(TuneFields{.key = 1, .title = "Air"}));
  grid.FitAllColumns();
  const int fitted = grid.ColWidth(2);
  grid.BeginRowsUpdate();  // a bulk fill: fitted once at its end, not row by row
  grid.AddTuneRow(Tune(TuneFields{.key = 2, .title = "A title much longer than Air"}), false);
  // Between BeginRowsUpdate and EndRowsUpdate the long title is in the grid but must not move the
  // column yet.
  EXPECT_EQ(grid.ColWidth(2), fitted);
  grid.EndRowsUpdate();
  grid.AddTuneRow(Tune(TuneFields{.key = 3, .title = "Ode to a Tin Whistle, the long one"}), false);
  // The last title has 34 characters and is the longest of the three, so the column becomes 244
  // wide.
  EXPECT_EQ(grid.ColWidth(2), 34 * 7 + 6);
}

// A view that shows the cells in a fixed width.
struct FixedWidthView : IGridView {
  // The width can be changed from outside, but the grid does not notice that by itself; a test
  // must call ClientWidthChanged afterwards.
  explicit FixedWidthView(int width) : width(width) {}
  void GridRowsChanged() override {}
  void GridRowsRepaint(int, int) override {}
  void GridColumnsChanged() override {}
  void GridTopRowChanged() override {}
  void GridBusy(bool) override {}
  int GridClientWidth() const override { return width; }
  int width;
};

// Automatic widths stay within what the view shows: the widest wants are cut to one level so that
// the other columns stay in view, never below a column's title (a fit) or its width (a new row).
TEST(GridColumns, AutomaticWidthsLeaveTheOtherColumnsInView) {
  // Fills an album grid with one row for each title. The artists are read by the same index, so
  // there must be at least as many of them as titles.
  const auto grid3 = [](TMyStringGrid& grid, const std::vector<std::string>& artists,
                        const std::vector<std::string>& titles) {
    grid.SetColumnTitles({"Artist", "Title", "Duration"});  // 48, 41, 62 wide
    for (size_t i = 0; i < titles.size(); ++i) {
      grid.AppendAlbumRow(Tune(TuneFields{.key = static_cast<int32_t>(i + 1), .title = titles[i],
                                          .last = artists[i], .seconds = 60}));
    }
  };
  struct Case {
    const char* name;
    int client;  // 0: no view
    std::vector<std::string> artists, titles;
    std::vector<int> widths;
  };
  // At 7 pixels a character plus 6, these want 286 and 146.
  const std::string t40(40, 't'), a20(20, 'a');
  // With 300 pixels and 62 for Duration, 238 are left. A short artist takes 48 of them and leaves
  // 190 for the title; two long texts share them at 119 each. At 100 the titles alone need 48 + 41
  // + 62 = 151, and the columns keep that although it is more than the view shows.
  const Case cases[] = {
      {"room for all: each its widest text", 500, {"Bach"}, {"Air"}, {48, 41, 62}},
      {"no view: no limit", 0, {a20}, {t40}, {146, 286, 62}},
      // 20 + 286 + 62 > 300: the title alone yields.
      {"the widest yields", 300, {"Bach"}, {t40}, {48, 190, 62}},
      // Both long ones are cut to one level; Duration keeps its width.
      {"the widest yield to one level", 300, {a20}, {t40}, {119, 119, 62}},
      {"never below the titles", 100, {a20}, {t40}, {48, 41, 62}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMyStringGrid grid;
    FixedWidthView view(c.client);
    if (c.client > 0) grid.SetView(&view);
    grid3(grid, c.artists, c.titles);
    grid.FitAllColumns();
    EXPECT_EQ((std::vector<int>{grid.ColWidth(0), grid.ColWidth(1), grid.ColWidth(2)}), c.widths);
  }

  // The view widened and narrowed again: the automatic widths follow, one set by hand stays.
  {
    TMyStringGrid grid;
    FixedWidthView view(300);
    grid.SetView(&view);
    grid3(grid, {"Bach"}, {t40});
    grid.FitAllColumns();
    view.width = 500;
    grid.ClientWidthChanged();
    // All three wants, 48 + 286 + 62 = 396, fit into 500, so the title gets its full width again.
    EXPECT_EQ(grid.ColWidth(1), 286);
    view.width = 300;
    grid.ClientWidthChanged();
    EXPECT_EQ(grid.ColWidth(1), 190);
    // From here on column 0 counts as set by hand. When the view shrinks to 250 it keeps its 100,
    // and the title column alone gives way, down to 88.
    grid.ColumnWidthChanged(0, 100);  // the user drags its border
    view.width = 250;
    grid.ClientWidthChanged();
    EXPECT_EQ((std::vector<int>{grid.ColWidth(0), grid.ColWidth(1), grid.ColWidth(2)}),
              (std::vector<int>{100, 250 - 100 - 62, 62}));
  }

  // A title added later takes the room that is left, and a column never narrows for it.
  TMyStringGrid grid;
  FixedWidthView view(300);
  grid.SetView(&view);
  grid3(grid, {"Bach"}, {"Air"});
  grid.FitAllColumns();
  grid.SetColWidth(0, 150);  // widened by hand
  grid.AddTuneRow(Tune(TuneFields{.key = 2, .title = t40, .seconds = 60}), false);
  EXPECT_EQ(grid.ColWidth(0), 150);
  // The new title wants 286, but beside the widened artist column only 88 pixels are free, so it
  // gets those.
  EXPECT_EQ(grid.ColWidth(1), 300 - 150 - 62);
  grid.SetColWidth(0, 250);
  // The other two columns now need 312 of the 300 pixels. The title column neither grows nor gives
  // back any of its 88.
  grid.AddTuneRow(Tune(TuneFields{.key = 3, .title = t40 + "x", .seconds = 60}), false);
  EXPECT_EQ(grid.ColWidth(1), 300 - 150 - 62);  // no room left: it keeps its width
}

struct CutCase {
  std::string text;
  int width;
  std::string drawn;
};

TEST(GridDrawing, LongTextsAreCutWithDots) {
  TMyStringGrid grid;
  grid.SetColCount(1);
  grid.TextFormat().TextWidth = [](std::string_view t) {  // one pixel per character
    int n = 0;
    // In UTF-8 the second and later bytes of a character have 10 as their top bits. Skipping them
    // counts characters, so the two bytes of an accented e are one pixel wide.
    for (char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  };
  // A text has the column width less 6 to itself, and one that fills this room exactly is drawn
  // whole. A cut text with its three dots must stay below the room: for width 11 the room is 5, so
  // one character and the dots, 4, pass, while two characters would reach 5.
  const CutCase cases[] = {
      {"abcdef", 12, "abcdef"},                            // fits
      {"abcdefgh", 12, "ab..."},                           // room 6: "ab..." is 5 < 6, "abc..." is not
      {"abcdefgh", 9, "..."},                              // room 3: not even the dots fit
      {"\xC3\xA9\xC3\xA9\xC3\xA9xxx", 11, "\xC3\xA9..."},  // cut between characters, not bytes
      {"  ", 12, " "},
  };
  for (const CutCase& c : cases) {
    grid.SetCell(0, 1, c.text);
    EXPECT_EQ(grid.DrawCellInfo(0, 1, c.width, true).Text, c.drawn) << c.text << " in " << c.width;
  }
  grid.SetColumnCentered(0, true);
  grid.SetCell(0, 1, "abcd");
  // Centred, the four pixels of text leave 20 - 4 = 16, half of them on the left.
  EXPECT_EQ(grid.DrawCellInfo(0, 1, 20, false).TextX, 8);
  const TCellDrawInfo title = grid.DrawCellInfo(0, 0, 20, true);
  EXPECT_EQ(title.Kind, TCellKind::Title);
  EXPECT_TRUE(title.RaisedEdge);
}

TEST(GridDrawing, ColoursFollowSelectionAndFocus) {
  TMyStringGrid grid;
  MakeAlbum(grid, {1, 2});
  // Only row 1 is selected. The last argument of DrawCellInfo tells whether the grid has the
  // focus; it changes the colours of a selected row, but does not colour row 2.
  grid.SetRowSelected(1, true);
  EXPECT_EQ(grid.DrawCellInfo(0, 1, 100, true).Background, kColorNavy);
  EXPECT_EQ(grid.DrawCellInfo(0, 1, 100, true).TextColor, kColorWhite);
  EXPECT_EQ(grid.DrawCellInfo(0, 1, 100, false).Background, kColorSilver);
  EXPECT_EQ(grid.DrawCellInfo(0, 1, 100, false).TextColor, kColorBlack);
  EXPECT_EQ(grid.DrawCellInfo(0, 2, 100, true).Background, kColorWhite);
}

TEST(GridAlbumInsert, RecordsGoBeforeTheTargetOrAtTheEnd) {
  TMyStringGrid grid;
  MakeAlbum(grid, {});
  // Row 1 is the blank row here. It must not be left behind above or below the two new tunes.
  grid.InsertATRecsBeforeRow({Tune(1), Tune(2)}, 1, true);  // an empty grid is filled in place
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(grid.SelectedCount(), 2);

  // Row 2 holds tune 2, so the new ones go between 1 and 2. They also replace the earlier
  // selection instead of adding to it.
  grid.InsertATRecsBeforeRow({Tune(3), Tune(4)}, 2, true);
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"1", "3", "4", "2"}));
  EXPECT_EQ(testing::SelectedKeys(grid), (std::vector<std::string>{"3", "4"}));

  // RowCount() is one past the last row and means the end. The tune lands in row 5 and, unlike the
  // inserts above, is not selected, although the last argument is again true.
  grid.InsertATRecsBeforeRow({Tune(5)}, grid.RowCount(), true);
  EXPECT_EQ(AllKeys(grid), (std::vector<std::string>{"1", "3", "4", "2", "5"}));
  EXPECT_FALSE(grid.IsRowSelected(5));
}

TEST(GridViewerMode, RowsWithoutTunesHoldTextsAndSelection) {
  TMyStringGrid grid;
  grid.ViewerMode = true;
  grid.SetColumnTitles({"Order", "Title", "Artist", "Duration"});
  // Three rows are the titles and two data rows that never get a tune, only cell texts. They can
  // be selected like others, but the title count and the key list pass over them.
  grid.SetRowCount(3);
  grid.SetCell(1, 1, "First");
  grid.SetCell(1, 2, "Second");
  grid.SetRowSelected(2, true);
  EXPECT_TRUE(grid.IsRowSelected(2));
  EXPECT_EQ(grid.Cell(1, 2), "Second");
  // A cell that was never set reads as empty.
  EXPECT_EQ(grid.Cell(0, 2), "");
  EXPECT_EQ(GridTitleCount(grid), 0);
  EXPECT_TRUE(AllKeys(grid).empty());
  grid.SetRowSelected(3, true);  // no such row
  grid.SetRowSelected(0, true);
  // Neither the row past the end nor the title row can be selected, so row 2 stays the only one.
  EXPECT_EQ(grid.SelectedCount(), 1);
}

}  // namespace
}  // namespace tw
