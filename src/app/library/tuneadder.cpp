/*
 * Turns what the dialog shows into a title, a category key and an artist key. Either show call
 * sets the mode and the first texts, then refills the choice lists and the key lists that run
 * parallel to them. The window changes the public texts and indexes, and Ok reads them back,
 * checks both fields and resolves the category before the artist. With several tunes, both choice
 * lists end in an extra prompt item that has no key and resolves to kLeaveUnchanged.
 */
#include "app/library/tuneadder.h"

#include <charconv>
#include <initializer_list>

#include "store/artistname.h"
#include "platform/prompttext.h"
#include "platform/text.h"
#include "store/catlist.h"
#include "store/perflist.h"
#include "store/records.h"

namespace tw {

namespace {

// The lists hand out their keys as text. The whole trimmed text must be a number that fits: "12"
// gives 12, while "12x", an empty text or an index outside the list gives -1.
int32_t KeyAt(const std::vector<std::string>& keys, int index) {
  if (index < 0 || static_cast<size_t>(index) >= keys.size()) return -1;
  const std::string text = Trim(keys[static_cast<size_t>(index)]);
  int32_t key = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
  return ec == std::errc() && end == text.data() + text.size() ? key : -1;
}

// A typed text is no name while it still holds a prompt the dialog showed there.
bool HoldsAnyPrompt(const std::string& text, std::initializer_list<const char*> prompts) {
  for (const char* p : prompts) {
    if (HoldsPrompt(text, p)) return true;
  }
  return false;
}

// One part of the name is enough. The prompts are refused first, as they are not blank and could
// pass for a name.
bool NamesAnArtist(const std::string& text) {
  if (HoldsAnyPrompt(text, {kNoCommonArtistText, kNoCommonArtistsItem})) return false;
  std::string first, last;
  SplitArtistName(text, first, last);
  return !Trim(first).empty() || !Trim(last).empty();
}

bool NamesACategory(const std::string& text) {
  return !Trim(text).empty() && !HoldsAnyPrompt(text, {kNoCommonCategoryText, kNoCommonCategoriesItem});
}

}  // namespace

TuneAdderModel::TuneAdderModel(TCatList& categories, TPerfList& artists, IMessageBox* box)
    : categories_(categories), artists_(artists), box_(box) {}

void TuneAdderModel::ShowForOneTune(const std::string& title, const std::string& firstName,
                                    const std::string& lastName, const std::string& category) {
  // Names kept from an earlier show of several tunes may remain, but FillChoices returns before it
  // reads them in this mode.
  severalTunes_ = false;
  count_ = 1;
  TitleText = title;
  ArtistText = JoinArtistName(firstName, lastName);
  CategoryText = Trim(category);
  FillChoices();
}

void TuneAdderModel::ShowForTunes(int count, const std::string& firstName, const std::string& lastName,
                                  const std::string& category) {
  severalTunes_ = true;
  count_ = count;
  TitleText = kNotApplicableTitle;
  commonFirstName_ = firstName;
  commonLastName_ = lastName;
  commonCategory_ = category;
  ArtistText = Trim(firstName + lastName).empty() ? std::string(kNoCommonArtistText)
                                                  : JoinArtistName(firstName, lastName);
  // When nothing is in common, FillChoices replaces this prompt and the artist's with its own last
  // items, so they count as selected.
  CategoryText = Trim(category).empty() ? std::string(kNoCommonCategoryText) : category;
  FillChoices();
}

// Must run after the texts are set, since it may overwrite them. A prefilled name keeps index -1,
// so Ok resolves it as typed text even when the list holds it.
void TuneAdderModel::FillChoices() {
  accepted_ = false;
  ArtistIndex = -1;
  CategoryIndex = -1;
  categories_.GetNameList(CategoryItems, categoryKeys_);
  std::vector<std::string> firstNames, lastNames;
  artists_.GetNameLists(firstNames, lastNames, artistKeys_);
  ArtistItems.clear();
  // No entry is skipped, so that item i still belongs to artistKeys_[i].
  for (size_t i = 0; i < firstNames.size() && i < lastNames.size(); ++i)
    ArtistItems.push_back(JoinArtistName(firstNames[i], lastNames[i]));
  if (!severalTunes_) return;
  // Added last, so the indexes of the real artists keep matching their keys.
  ArtistItems.push_back(kNoCommonArtistsItem);
  if (Trim(commonFirstName_ + commonLastName_).empty()) {
    ArtistIndex = static_cast<int>(ArtistItems.size()) - 1;
    ArtistText = ArtistItems.back();
  }
  CategoryItems.push_back(kNoCommonCategoriesItem);
  if (Trim(commonCategory_).empty()) {
    CategoryIndex = static_cast<int>(CategoryItems.size()) - 1;
    CategoryText = CategoryItems.back();
  }
}

// The comparison is exact: "jazz" typed over the selected item "Jazz" takes the typed route.
bool TuneAdderModel::Selected(int index, const std::vector<std::string>& items,
                              const std::string& text) const {
  return index >= 0 && static_cast<size_t>(index) < items.size() && items[static_cast<size_t>(index)] == text;
}

bool TuneAdderModel::Ok(TuneChoice& choice) {
  // Cleared first, so a refused OK does not leave an earlier acceptance standing.
  accepted_ = false;
  invalid_ = TuneField::None;
  const bool categoryChosen = Selected(CategoryIndex, CategoryItems, CategoryText);
  const bool artistChosen = Selected(ArtistIndex, ArtistItems, ArtistText);
  // Both texts are checked before anything is made, so a refused OK leaves no category or artist
  // behind.
  if (!artistChosen && !NamesAnArtist(ArtistText)) {
    invalid_ = TuneField::Artist;
  } else if (!categoryChosen && !NamesACategory(CategoryText)) {
    invalid_ = TuneField::Category;
  }
  if (invalid_ != TuneField::None) return false;
  choice.categoryKey = ResolveCategory();
  choice.artistKey = ResolveArtist();
  choice.title = TitleText;
  accepted_ = true;
  return true;
}

int32_t TuneAdderModel::ResolveCategory() {
  // The last item is the prompt only with several tunes. With three categories, index 3 then means
  // unchanged; for one tune, index 2 is last and reads its key.
  const int last = static_cast<int>(CategoryItems.size()) - 1;
  if (Selected(CategoryIndex, CategoryItems, CategoryText)) {
    if (severalTunes_ && CategoryIndex == last) return kLeaveUnchanged;
    return KeyAt(categoryKeys_, CategoryIndex);
  }
  // Cut as the name is stored, so a long name finds the category it made before.
  const int32_t key = categories_.AddCategory(Trim(StoredForm(Trim(CategoryText), kNameLen)));
  if (key > 0) return key;
  if (box_) box_->ShowMessage("E: AddCategory in TuneAdder");
  return -1;
}

int32_t TuneAdderModel::ResolveArtist() {
  const int last = static_cast<int>(ArtistItems.size()) - 1;
  if (Selected(ArtistIndex, ArtistItems, ArtistText)) {
    if (severalTunes_ && ArtistIndex == last) return kLeaveUnchanged;
    return KeyAt(artistKeys_, ArtistIndex);
  }
  std::string first, lastName;
  SplitArtistName(ArtistText, first, lastName);
  // Trimmed again after the cut, which can leave a blank at the end.
  first = Trim(StoredForm(Trim(first), kNameLen));
  lastName = Trim(StoredForm(Trim(lastName), kNameLen));
  // The names as the list shows them: stored blanks around a name do not make another artist.
  for (const TPerfRec& p : artists_.Items()) {
    // Both parts must match, ignoring ASCII case, and the first match wins.
    if (EqualsIgnoreAsciiCase(Trim(p.LastName), lastName) && EqualsIgnoreAsciiCase(Trim(p.FirstName), first))
      return p.Key;
  }
  const int32_t key = artists_.AddArtist(first, lastName);
  return key > 0 ? key : -1;
}

}  // namespace tw
