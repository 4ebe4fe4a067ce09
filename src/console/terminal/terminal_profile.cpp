#include "console/terminal/terminal_profile.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

namespace grixzarn {

namespace {

struct KeyCapability {
  std::string_view name;
  KeyEvent key;
};

// terminfo(5) names of the keys, and the PC key each is. The extended names with suffix 5
// are the Ctrl forms (as ncurses' own entries define them).
constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", Extended(scan::kUp)},        {"kcud1", Extended(scan::kDown)},
    {"kcub1", Extended(scan::kLeft)},      {"kcuf1", Extended(scan::kRight)},
    {"khome", Extended(scan::kHome)},      {"kend", Extended(scan::kEnd)},
    {"kich1", Extended(scan::kInsert)},    {"kdch1", Extended(scan::kDelete)},
    {"kpp", Extended(scan::kPageUp)},      {"knp", Extended(scan::kPageDown)},
    {"kf1", Extended(scan::kF1)},          {"kf2", Extended(scan::kF1 + 1)},
    {"kf3", Extended(scan::kF1 + 2)},      {"kf4", Extended(scan::kF1 + 3)},
    {"kf5", Extended(scan::kF1 + 4)},      {"kf6", Extended(scan::kF1 + 5)},
    {"kf7", Extended(scan::kF1 + 6)},      {"kf8", Extended(scan::kF1 + 7)},
    {"kf9", Extended(scan::kF1 + 8)},      {"kf10", Extended(scan::kF10)},
    {"kf11", Extended(scan::kF11)},        {"kf12", Extended(scan::kF12)},
    {"kUP5", Extended(scan::kCtrlUp)},     {"kDN5", Extended(scan::kCtrlDown)},
    {"kLFT5", Extended(scan::kCtrlLeft)},  {"kRIT5", Extended(scan::kCtrlRight)},
    {"kEND5", Extended(scan::kCtrlEnd)},
};

// Longer mode strings than this are no keypad mode switch anyone sends.
constexpr std::size_t kLongestModeString = 32;

// A mode string as it is sent: padding ($<5>, a delay for terminals of the past) left out.
// Empty for strings with parameters (%) or of odd length, which are not sent at all.
std::string ModeString(const std::optional<std::string>& capability) {
  if (!capability) return {};
  std::string sent;
  for (std::size_t i = 0; i < capability->size(); ++i) {
    if (capability->compare(i, 2, "$<") == 0) {
      const std::size_t end = capability->find('>', i);
      if (end == std::string::npos) return {};
      i = end;
      continue;
    }
    if ((*capability)[i] == '%') return {};
    sent += (*capability)[i];
  }
  return sent.size() <= kLongestModeString ? sent : std::string();
}

// Terminals that obey DECSCUSR whether or not their entry says so (Ss), by the beginnings of
// the names they go by ("xterm-kitty" is kitty's own, "mlterm3", "screen.xterm-256color"), and
// the multiplexers, which pass it on. st goes by "st", "st-..." and Debian's "stterm...":
// st52 and stv52 are Atari STs. What is not here and has no Ss gets no shape at all: a VT100,
// a VT220, an ANSI console or a dumb terminal would print it.
constexpr std::string_view kObeysDecscusr[] = {
    "xterm", "rxvt",   "kitty", "mlterm", "alacritty", "foot", "wezterm",
    "st-",   "stterm", "vte",   "gnome",  "konsole",   "tmux", "screen",
};

// DECSCUSR 2.
constexpr int kSteadyBlock = 2;

// Multiplexers pass DECSCUSR on to the terminal they run in, but answer no question for it.
constexpr std::string_view kPassesDecscusrOn[] = {"tmux", "screen"};

bool StartsWithAny(std::string_view term, std::span<const std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [term](std::string_view name) { return term.starts_with(name); });
}

bool ObeysDecscusr(std::string_view term) {
  return term == "st" || StartsWithAny(term, kObeysDecscusr);
}

CursorStyleControl CursorStyleFor(std::string_view term, const TerminfoEntry* entry) {
  // Every linux* entry ("linux2.6", "linux-16color") is the console.
  if (term.starts_with("linux")) return CursorStyleControl::kLinuxConsole;
  if (entry != nullptr && entry->string("Ss")) return CursorStyleControl::kDecscusr;
  return ObeysDecscusr(term) ? CursorStyleControl::kDecscusr : CursorStyleControl::kNone;
}

// Whether the entry has the capability as the ECMA-48 control this program sends for it:
// CSI, then parameters, then `final` (padding left out).
bool HasControl(const TerminfoEntry& entry, std::string_view name, char final) {
  const auto capability = entry.string(name);
  if (!capability || !capability->starts_with("\x1b[")) return false;
  std::string_view sent = *capability;
  if (const std::size_t padding = sent.find("$<"); padding != std::string_view::npos) {
    sent = sent.substr(0, padding);
  }
  return sent.size() > 2 && sent.back() == final;
}

ColourDepth DepthOf(std::optional<int> colours) {
  if (!colours || *colours < 8) return ColourDepth::kNone;
  return *colours < 16 ? ColourDepth::kEight : ColourDepth::kSixteen;
}

}  // namespace

TerminalProfile ProfileFromTerminfo(std::string_view term, const TerminfoEntry* entry,
                                    Charset charset) {
  TerminalProfile profile;
  TerminalTraits& traits = profile.traits;
  traits.charset = charset;
  traits.cursor_style = CursorStyleFor(term, entry);
  if (entry != nullptr && traits.cursor_style == CursorStyleControl::kDecscusr) {
    traits.cursor_style_end = ModeString(entry->string("Se"));
  }
  // urxvt's cursor starts a steady block, which its DECSCUSR 0 is not (0 blinks there).
  if (traits.cursor_style == CursorStyleControl::kDecscusr && term.starts_with("rxvt")) {
    traits.cursor_style_default = kSteadyBlock;
  }
  traits.cursor_style_asked = traits.cursor_style == CursorStyleControl::kDecscusr &&
                              traits.cursor_style_end.empty() &&
                              !StartsWithAny(term, kPassesDecscusrOn);
  if (entry == nullptr) {
    traits.colours = ColourDepth::kEight;
    return profile;
  }

  const auto cup = entry->string("cup");
  profile.cursor_addressing = cup && cup->starts_with("\x1b[");
  traits.back_colour_erase = entry->flag("bce");
  traits.colours = DepthOf(entry->number("colors"));
  traits.scroll_region = entry->string("csr").has_value();
  // Both or neither: a mode switched on and never off would outlast the program.
  traits.keypad_on = ModeString(entry->string("smkx"));
  traits.keypad_off = ModeString(entry->string("rmkx"));
  if (traits.keypad_on.empty() || traits.keypad_off.empty()) {
    traits.keypad_on.clear();
    traits.keypad_off.clear();
  }
  traits.erase_line = HasControl(*entry, "el", 'K');
  traits.erase_display = HasControl(*entry, "ed", 'J');
  traits.erase_characters = HasControl(*entry, "ech", 'X');
  traits.column_address = HasControl(*entry, "hpa", 'G');
  traits.cursor_hiding = entry->string("civis").has_value() && entry->string("cnorm").has_value();
  traits.autowrap_off = entry->flag("am") && !entry->flag("xenl");
  traits.scroll_up = HasControl(*entry, "indn", 'S');
  traits.scroll_down = HasControl(*entry, "rin", 'T');
  traits.insert_lines = HasControl(*entry, "il", 'L');
  traits.delete_lines = HasControl(*entry, "dl", 'M');
  profile.answers_position = entry->string("u7") == "\x1b[6n";
  for (const auto& [name, key] : kKeyCapabilities) {
    auto bytes = entry->string(name);
    if (bytes && bytes->size() >= 2 && bytes->front() == '\x1b') {
      profile.keys.push_back({std::move(*bytes), key});
    }
  }
  return profile;
}

}  // namespace grixzarn
