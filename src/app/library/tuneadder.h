#pragma once
// The " Edit MIDI information" dialog without its widgets: what it shows for one tune or for several,
// the category and artist choices it offers, and what its OK resolves to. The window copies the texts
// and selections to and from its controls and calls Ok or Cancel.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/messagebox.h"

namespace tw {

class TCatList;
class TPerfList;

// A key that means: keep each tune's own category or artist.
inline constexpr int32_t kLeaveUnchanged = -99;
// The typed title is stored with at most this many characters.
inline constexpr int kMaxTitleChars = 125;

inline constexpr const char* kNotApplicableTitle = "Not applicable";
inline constexpr const char* kNoCommonArtistText = "<no common artist selected>";
inline constexpr const char* kNoCommonCategoryText = "<no common category selected>";
inline constexpr const char* kNoCommonArtistsItem = "<No common artists>";
inline constexpr const char* kNoCommonCategoriesItem = "<No common categories>";

// What OK says when a field names nothing; the dialog stays open with the focus on that field.
inline constexpr const char* kEnterValidArtist = "Please enter a valid artist";
inline constexpr const char* kEnterValidCategory = "Please enter a valid category";

// The field that OK found wanting.
enum class TuneField { None, Artist, Category };

// The result handed to the main window (SetTuneInfo).
struct TuneChoice {
  std::string title;
  int32_t categoryKey = 0;
  int32_t artistKey = 0;
};

class TuneAdderModel {
 public:
  // box: where a failed category creation is reported (may be null).
  TuneAdderModel(TCatList& categories, TPerfList& artists, IMessageBox* box);

  // Set the mode and the first texts, then fill the choices (the dialog's show).
  void ShowForOneTune(const std::string& title, const std::string& firstName, const std::string& lastName,
                      const std::string& category);
  void ShowForTunes(int count, const std::string& firstName, const std::string& lastName,
                    const std::string& category);

  bool SeveralTunes() const { return severalTunes_; }
  int Count() const { return count_; }

  // What the controls show and the user changes. An index is the selected item, -1 when the text was
  // typed or prefilled; a text that differs from its selected item counts as typed.
  std::string TitleText;
  std::string ArtistText;
  std::string CategoryText;
  int ArtistIndex = -1;
  int CategoryIndex = -1;
  std::vector<std::string> ArtistItems;
  std::vector<std::string> CategoryItems;

  // OK. False when a field names nothing: an artist text that names nobody, an empty category text,
  // or a typed text that still holds one of the dialog's "<No common ...>" prompts; InvalidField
  // says which (the artist first) and nothing is handed over. Both are checked before anything is
  // created; then a typed category or artist is looked up (trimmed) and made when missing.
  bool Ok(TuneChoice& choice);
  TuneField InvalidField() const { return invalid_; }
  void Cancel() { accepted_ = false; }
  bool Accepted() const { return accepted_; }

 private:
  void FillChoices();
  bool Selected(int index, const std::vector<std::string>& items, const std::string& text) const;
  int32_t ResolveCategory();
  int32_t ResolveArtist();

  TCatList& categories_;
  TPerfList& artists_;
  IMessageBox* box_;
  bool severalTunes_ = false;
  int count_ = 1;
  std::string commonFirstName_, commonLastName_, commonCategory_;
  std::vector<std::string> categoryKeys_, artistKeys_;
  bool accepted_ = false;
  TuneField invalid_ = TuneField::None;
};

}  // namespace tw
