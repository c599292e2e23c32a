// The texts of a Finding (id, title, description, recommendation). Most are
// the fixed texts of an analyzer's output contract, which live as long as the
// process: a finding views those instead of copying them, and owns only what
// is made at run time (a title filled with a count, a text read from Python).
//
//   constexpr StaticText kTitle = "Pipeline has no sink/output";
//   FindingString fixed(kTitle);                        // views, no allocation
//   FindingString made = fmt::format("{} sinks", n);    // owns its copy
//   if (made == "3 sinks") ...
//
// A StaticText can only be made at compile time, so a view can only ever be
// of text with static storage duration; every other text is copied. Copies
// are deep in meaning: an owned text is copied, a view of a fixed text is
// copied as a view. Immutable once made; a const FindingString may be read
// from several threads at once.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace dadeduzevov {

// A view of text with static storage duration: a string literal, or text in
// a constexpr table. Made from std::nullopt it holds no text at all (a fixed
// finding without a recommendation); has_value() tells the two apart.
class StaticText {
 public:
  constexpr StaticText() noexcept = default;
  // consteval: a pointer to anything but static storage is not a constant.
  consteval StaticText(const char* text) : text_(text) {}
  consteval StaticText(std::nullopt_t) : text_() {}

  constexpr bool has_value() const noexcept { return text_.data() != nullptr; }
  constexpr std::string_view view() const noexcept { return text_; }
  constexpr operator std::string_view() const noexcept { return text_; }

 private:
  std::string_view text_ = "";
};

class FindingString {
 public:
  // The empty text.
  constexpr FindingString() noexcept : data_(""), size_(0), owned_(false) {}
  // A view of `text` (an absent StaticText views the empty text).
  constexpr explicit FindingString(StaticText text) noexcept
      : data_(text.has_value() ? text.view().data() : ""), size_(text.view().size()), owned_(false) {}
  // A copy of `text`.
  FindingString(std::string_view text) : FindingString() { assign(text); }
  FindingString(const std::string& text) : FindingString(std::string_view(text)) {}
  FindingString(const char* text) : FindingString(std::string_view(text)) {}

  FindingString(const FindingString& other) : FindingString() { *this = other; }
  FindingString(FindingString&& other) noexcept
      : data_(other.data_), size_(other.size_), owned_(other.owned_) {
    other.forget();
  }
  FindingString& operator=(const FindingString& other);
  FindingString& operator=(FindingString&& other) noexcept;
  ~FindingString() { release(); }

  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }
  // A copy, for callers that keep a std::string (explicit, so none is made unseen).
  explicit operator std::string() const { return std::string(view()); }

  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // Whether the text is this object's own copy rather than a view of fixed text.
  bool owned() const noexcept { return owned_; }

  friend bool operator==(const FindingString& a, std::string_view b) noexcept { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const FindingString& text);

 private:
  // Replaces the text with a copy of `text`; the empty text takes no room.
  void assign(std::string_view text);
  void release() noexcept;
  void forget() noexcept {
    data_ = "";
    size_ = 0;
    owned_ = false;
  }

  const char* data_;
  // A text is far below 2^63 bytes, so the top bit of the size says who owns it.
  std::size_t size_ : 63;
  std::size_t owned_ : 1;
};

}  // namespace dadeduzevov
