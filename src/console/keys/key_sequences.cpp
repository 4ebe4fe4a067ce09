#include "console/keys/key_sequences.h"

#include <algorithm>
#include <string_view>

namespace grixzarn {

namespace {

// The keys that have escape sequences, in the order of kPcCodes.
enum class TerminalKey : std::uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kInsert, kDelete, kPageUp, kPageDown,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackTab,
};
constexpr std::size_t kTerminalKeyCount = static_cast<std::size_t>(TerminalKey::kBackTab) + 1;

// Modifier bits as xterm encodes them: the modifier parameter is 1 plus these.
constexpr std::uint8_t kShift = 1;
constexpr std::uint8_t kAlt = 2;
constexpr std::uint8_t kCtrl = 4;
constexpr std::uint8_t kMeta = 8;
constexpr unsigned kMaxModifierParameter = 16;

// The scan codes a PC keyboard gives for each key, alone and with each modifier. Shift with a
// grey cursor key gives the plain key's code, as on the PC.
struct PcCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// F1..F10: each modified family counts up from its F1.
constexpr PcCodes FunctionKey(int index) {
  const auto at = [index](std::uint8_t f1) { return static_cast<std::uint8_t>(f1 + index); };
  return {at(scan::kF1), at(scan::kShiftF1), at(scan::kCtrlF1), at(scan::kAltF1)};
}

constexpr std::array<PcCodes, kTerminalKeyCount> kPcCodes{{
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
    {scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
    {scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
    FunctionKey(0), FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4),
    FunctionKey(5), FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9),
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
    {scan::kShiftTab, scan::kShiftTab, scan::kCtrlTab, scan::kAltTab},
}};
static_assert(kPcCodes[static_cast<std::size_t>(TerminalKey::kF1)].plain == scan::kF1);
static_assert(kPcCodes[static_cast<std::size_t>(TerminalKey::kF10)].alt == scan::kAltF1 + 9);

// Number 0 in a row means "no key number": the letter forms, where the first parameter, if
// any, is 1 and the second the modifier.
struct Spelling {
  SequenceForm form;
  std::uint8_t final;
  std::uint8_t number;
  TerminalKey key;
  std::uint8_t implied_modifiers;
};

constexpr SequenceForm kCsi = SequenceForm::kCsi;
constexpr SequenceForm kSs3 = SequenceForm::kSs3;
constexpr SequenceForm kLinux = SequenceForm::kLinuxFunction;
using enum TerminalKey;

// The one normalisation table: every spelling of a key that terminals send.
// References: xterm "Control Sequences" (ctlseqs), sections "PC-Style Function Keys" and
// "VT220-Style Function Keys" (CSI and SS3 letter forms, "CSI n ~" numbers, the modifier
// parameter "CSI 1 ; m X"); urxvt(7) "Key Codes" and the rxvt terminfo entries (CSI n ~ / ^ /
// $ / @, SS3 a..d, CSI a..d);
// console_codes(4) and the linux terminfo entry (CSI [ A..E, CSI 1 ~ Home, CSI 4 ~ End).
constexpr Spelling kSpellings[] = {
    // Normal and application cursor keys (xterm, screen, tmux, vt100/vt220, Linux console).
    {kCsi, 'A', 0, kUp, 0},     {kSs3, 'A', 0, kUp, 0},
    {kCsi, 'B', 0, kDown, 0},   {kSs3, 'B', 0, kDown, 0},
    {kCsi, 'C', 0, kRight, 0},  {kSs3, 'C', 0, kRight, 0},
    {kCsi, 'D', 0, kLeft, 0},   {kSs3, 'D', 0, kLeft, 0},
    {kCsi, 'H', 0, kHome, 0},   {kSs3, 'H', 0, kHome, 0},
    {kCsi, 'F', 0, kEnd, 0},    {kSs3, 'F', 0, kEnd, 0},
    // PF1..PF4 as F1..F4 (xterm, vt220); xterm's modified forms are CSI 1 ; m P.
    {kCsi, 'P', 0, kF1, 0},     {kSs3, 'P', 0, kF1, 0},
    {kCsi, 'Q', 0, kF2, 0},     {kSs3, 'Q', 0, kF2, 0},
    {kCsi, 'R', 0, kF3, 0},     {kSs3, 'R', 0, kF3, 0},
    {kCsi, 'S', 0, kF4, 0},     {kSs3, 'S', 0, kF4, 0},
    {kCsi, 'Z', 0, kBackTab, 0},  // kcbt
    // rxvt: Shift with an arrow is CSI a..d, Ctrl with an arrow SS3 a..d.
    {kCsi, 'a', 0, kUp, kShift},    {kSs3, 'a', 0, kUp, kCtrl},
    {kCsi, 'b', 0, kDown, kShift},  {kSs3, 'b', 0, kDown, kCtrl},
    {kCsi, 'c', 0, kRight, kShift}, {kSs3, 'c', 0, kRight, kCtrl},
    {kCsi, 'd', 0, kLeft, kShift},  {kSs3, 'd', 0, kLeft, kCtrl},
    // VT220 editing keys and function keys, CSI n ~. Home and End are 1 and 4 on the Linux
    // console, screen and tmux (the VT220's Find and Select), 7 and 8 on rxvt.
    {kCsi, '~', 1, kHome, 0},   {kCsi, '~', 7, kHome, 0},
    {kCsi, '~', 4, kEnd, 0},    {kCsi, '~', 8, kEnd, 0},
    {kCsi, '~', 2, kInsert, 0}, {kCsi, '~', 3, kDelete, 0},
    {kCsi, '~', 5, kPageUp, 0}, {kCsi, '~', 6, kPageDown, 0},
    {kCsi, '~', 11, kF1, 0},    {kCsi, '~', 12, kF2, 0},
    {kCsi, '~', 13, kF3, 0},    {kCsi, '~', 14, kF4, 0},
    {kCsi, '~', 15, kF5, 0},    {kCsi, '~', 17, kF6, 0},
    {kCsi, '~', 18, kF7, 0},    {kCsi, '~', 19, kF8, 0},
    {kCsi, '~', 20, kF9, 0},    {kCsi, '~', 21, kF10, 0},
    {kCsi, '~', 23, kF11, 0},   {kCsi, '~', 24, kF12, 0},
    // Linux console F1..F5.
    {kLinux, 'A', 0, kF1, 0}, {kLinux, 'B', 0, kF2, 0}, {kLinux, 'C', 0, kF3, 0},
    {kLinux, 'D', 0, kF4, 0}, {kLinux, 'E', 0, kF5, 0},
};

// rxvt writes the modifiers of a "CSI n ~" key into its final byte instead of a parameter.
struct TildeFinal {
  std::uint8_t final;
  std::uint8_t modifiers;
};
constexpr TildeFinal kTildeFinals[] = {
    {'~', 0}, {'^', kCtrl}, {'$', kShift}, {'@', kCtrl | kShift}};

// The VT220 keypad in application mode (xterm ctlseqs "VT220-Style Keypad"): SS3 with these
// finals stands for the keypad's characters.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxyMX";
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789\r=";
static_assert(kKeypadFinals.size() == kKeypadCharacters.size());

// The PC keyboard's rows of letter and digit keys; scan codes count up along each row.
struct KeyRow {
  std::string_view keys;
  std::uint8_t first_scan;
};
constexpr KeyRow kAltRows[] = {
    {"qwertyuiop", scan::kAltQ},
    {"asdfghjkl", scan::kAltA},
    {"zxcvbnm", scan::kAltZ},
    {"1234567890-=", scan::kAlt1},
};

const Spelling* FindSpelling(SequenceForm form, std::uint8_t final, std::uint16_t number) {
  const auto* found = std::find_if(std::begin(kSpellings), std::end(kSpellings),
                                   [&](const Spelling& s) {
                                     return s.form == form && s.final == final &&
                                            s.number == number;
                                   });
  return found == std::end(kSpellings) ? nullptr : found;
}

const TildeFinal* FindTildeFinal(std::uint8_t final) {
  const auto* found = std::find_if(std::begin(kTildeFinals), std::end(kTildeFinals),
                                   [&](const TildeFinal& t) { return t.final == final; });
  return found == std::end(kTildeFinals) ? nullptr : found;
}

// The PC's order of precedence when several modifiers are held: Alt, then Ctrl, then Shift.
std::uint8_t PcScanCode(TerminalKey key, unsigned modifiers) {
  const PcCodes& codes = kPcCodes[static_cast<std::size_t>(key)];
  if (modifiers & (kAlt | kMeta)) return codes.alt;
  if (modifiers & kCtrl) return codes.ctrl;
  if (modifiers & kShift) return codes.shift;
  return codes.plain;
}

std::optional<KeyEvent> KeypadKey(std::uint8_t final) {
  const std::size_t at = kKeypadFinals.find(static_cast<char>(final));
  if (at == std::string_view::npos) return std::nullopt;
  return Ordinary(static_cast<std::uint8_t>(kKeypadCharacters[at]));
}

}  // namespace

void EscapeSequence::AddParameterByte(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    if (parameter_count == 0) parameter_count = 1;
    std::uint16_t& parameter = parameters[parameter_count - 1u];
    const unsigned value = parameter * 10u + static_cast<unsigned>(byte - '0');
    parameter = static_cast<std::uint16_t>(std::min<unsigned>(value, kParameterLimit));
  } else if (byte == ';') {
    if (parameter_count == 0) parameter_count = 1;  // an empty first parameter
    if (parameter_count == kMaxParameters) {
      foreign = true;
    } else {
      ++parameter_count;
    }
  } else {
    foreign = true;  // ':' sub-parameters, or a private marker '<' '=' '>' '?'
  }
}

std::optional<KeyEvent> KeyForSequence(const EscapeSequence& sequence) {
  if (sequence.foreign) return std::nullopt;
  // CSI r ; c R is a cursor position report, the late reply to another program's query. It
  // is also how xterm spells F3 with a modifier (CSI 1 ; m R). The report wins: those keys
  // are lost, where a report taken for a key would act as one.
  if (IsPositionReport(sequence)) return std::nullopt;
  if (sequence.form == SequenceForm::kSs3 && sequence.parameter_count == 0) {
    if (auto keypad = KeypadKey(sequence.final)) return keypad;
  }

  const Spelling* spelling = nullptr;
  unsigned modifier_parameter = 1;
  std::uint8_t implied_modifiers = 0;
  const TildeFinal* tilde =
      sequence.form == SequenceForm::kCsi ? FindTildeFinal(sequence.final) : nullptr;
  if (tilde != nullptr) {
    // CSI n ~ and CSI n ; m ~ (rxvt: CSI n ^ and friends).
    if (sequence.parameter_count == 0) return std::nullopt;
    if (sequence.parameter_count == 2) modifier_parameter = sequence.parameters[1];
    spelling = FindSpelling(SequenceForm::kCsi, '~', sequence.parameters[0]);
    implied_modifiers = tilde->modifiers;
  } else {
    // X, 1 ; m X, and the older single-parameter m X.
    if (sequence.parameter_count == 1) modifier_parameter = sequence.parameters[0];
    if (sequence.parameter_count == 2) {
      if (sequence.parameters[0] > 1) return std::nullopt;
      modifier_parameter = sequence.parameters[1];
    }
    spelling = FindSpelling(sequence.form, sequence.final, 0);
  }
  if (spelling == nullptr) return std::nullopt;

  if (modifier_parameter == 0) modifier_parameter = 1;  // an empty parameter is the default
  if (modifier_parameter > kMaxModifierParameter) return std::nullopt;
  unsigned modifiers = (modifier_parameter - 1) | implied_modifiers | spelling->implied_modifiers;
  if (sequence.escape_prefixed) modifiers |= kAlt;
  return Extended(PcScanCode(spelling->key, modifiers));
}

bool IsPositionReport(const EscapeSequence& sequence) {
  return !sequence.foreign && sequence.form == SequenceForm::kCsi && sequence.final == 'R' &&
         sequence.parameter_count == 2;
}

std::optional<KeyEvent> KeyAfterEscape(std::uint8_t byte) {
  if (byte == '\t') return Extended(scan::kShiftTab);
  const char key = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
  for (const KeyRow& row : kAltRows) {
    const std::size_t at = row.keys.find(key);
    if (at != std::string_view::npos) {
      return Extended(static_cast<std::uint8_t>(row.first_scan + at));
    }
  }
  return std::nullopt;
}

}  // namespace grixzarn
