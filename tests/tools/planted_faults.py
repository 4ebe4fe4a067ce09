#!/usr/bin/env python3
"""Plants one-line faults, one at a time, into a scratch copy of the tree and runs the tests
against each: every promise the README makes should have a test that fails when it breaks.

A developer's tool, not part of `make test` (it builds once and then runs the suite once per
fault: minutes). The faults are the table FAULTS below: the promise, the file, a text of it
(found exactly once, most often a part of one line) and what that text becomes. A fault
should be as small as a real slip: a bound ten times too large or too small, a comparison one
off, one line changed. A behaviour deleted outright is caught by any test nearby and proves
little.

Usage: planted_faults.py [--only SUBSTRING] [--jobs N] [--keep] [--list]
Prints one line per fault, "caught" with the tests that failed or "MISSED", then the count;
exits 1 when a fault was missed or could not be planted.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Fault:
    def __init__(self, promise, path, line, becomes, tests=None):
        self.promise = promise  # what the README says, in short
        self.path = path        # from the top of the tree
        self.line = line        # an exact text of the file, found once (a line or a few)
        self.becomes = becomes  # what that text becomes
        self.tests = tests      # a ctest -R pattern to run; None: every test


FAULTS = [
    # Keys
    Fault("menu keys act in either case", "src/console/upper_case.cpp",
          "for (int b = 'a'; b <= 'z'; ++b) {", "for (int b = 'a'; b <= 'p'; ++b) {"),
    Fault("! leaves at once with nothing saved", "src/app/program_flow.cpp",
          'if (menu_key == "!") console.EndProgram();', 'if (menu_key == "!") break;'),
    Fault("any other key only redraws the menu", "src/app/program_flow.cpp",
          'if (menu_key == "Q") break;', 'if (menu_key == "Q" || menu_key == "X") break;'),
    Fault("E: 2 is 9600 baud", "src/app/field_editors.cpp",
          "{'2', \"9600\", {}}", "{'2', \"4800\", {}}"),
    Fault("I: 3 loads slot 1", "src/app/field_editors.cpp",
          "{'3', \"1\", \"ON \"},", "{'3', \"1\", \"OFF\"},"),
    Fault("a choice outside its menu changes nothing", "src/app/field_editors.cpp",
          "if (key.size() == 1 && key[0] == choice.key) return &choice;",
          "if (key.size() == 1 && key[0] >= choice.key) return &choice;"),
    Fault("C: the skill level is kept only from 1 to 4", "src/app/field_editors.cpp",
          "if (answer >= 1 && answer <= highest) field = answer;",
          "if (answer >= 0 && answer <= highest) field = answer;"),
    Fault("Ins switches insert and overwrite", "src/console/line_input/line_editor.cpp",
          "insert_mode_ = !insert_mode_;", "insert_mode_ = insert_mode_;"),
    Fault("Ctrl-C at a prompt ends without saving", "src/console/line_input/line_editor.cpp",
          "{Ordinary(0x03), Action::kBreak},", "{Ordinary(0x04), Action::kBreak},"),
    # Files
    Fault("the record goes out whole at offset 0", "src/settings/settings_store.cpp",
          "constexpr std::uint64_t kRecordOffset = 0;", "constexpr std::uint64_t kRecordOffset = 1;"),
    Fault("an existing file in another letter case is used", "src/console/files/file_services.cpp",
          "std::find(names.begin(), names.end(), name) == names.end()) {", "false) {"),
    Fault("a failure's address is the file and line of the call, on every compiler",
          "src/console/run_error.cpp",
          "return {segment, static_cast<std::uint16_t>(where.line())};",
          "return {segment, static_cast<std::uint16_t>(where.line() * 16u)};"),
    Fault("a folder that cannot be listed fails the opening, and makes no file",
          "src/console/files/file_services.cpp",
          "listed < 0) return listed;", "listed < 0) names.clear();"),
    Fault("a record write that fails part way puts the old bytes back",
          "src/console/files/overwritten_bytes.cpp",
          "const ByteCount result = file_system.WriteAt(descriptor, rest.data(), rest.size(), offset);",
          "const ByteCount result = 0;"),
    Fault("a launch file with a second link is written in place",
          "src/console/files/output_replacement.cpp",
          "return old.links <= 1 && old_attributes && GiveOwner(new_descriptor, old) &&",
          "return old.links <= 2 && old_attributes && GiveOwner(new_descriptor, old) &&"),
    Fault("a replaced launch file keeps its set-id bits, or is written in place",
          "src/console/files/output_replacement.cpp",
          "GiveMode(new_descriptor, old.mode & 07777);",
          "GiveMode(new_descriptor, old.mode & 0777);"),
    Fault("set-id bits the mount ignores are seen, and the file written in place",
          "src/console/files/output_replacement.cpp",
          "         (made.mode & 07777) == mode;\n}",
          "         (made.mode & 0777) == (mode & 0777);\n}"),
    Fault("a clash of new names only costs another name",
          "src/console/files/output_replacement.cpp",
          "constexpr int kNewFileTries = 64;", "constexpr int kNewFileTries = 1;"),
    # The cleaner of leftover new files
    Fault("leftovers of a killed run are cleared at the next Q",
          "src/console/files/output_replacement.cpp",
          "if (owner == Owner::kNone ||", "if (owner == Owner::kSave ||"),
    Fault("a leftover a live save holds stays, however old",
          "src/console/files/output_replacement.cpp",
          "(owner == Owner::kUnknown && aged)", "(owner == Owner::kUnknown || aged)"),
    Fault("a leftover no lock can tell about goes after an hour, not ten",
          "src/console/files/output_replacement.cpp",
          "constexpr time_t kLeftoverAgeSeconds = 60 * 60;",
          "constexpr time_t kLeftoverAgeSeconds = 10 * 60 * 60;"),
    Fault("a leftover no lock can tell about stays for an hour, not six minutes",
          "src/console/files/output_replacement.cpp",
          "constexpr time_t kLeftoverAgeSeconds = 60 * 60;",
          "constexpr time_t kLeftoverAgeSeconds = 6 * 60;"),
    Fault("a leftover's age is counted from our own new file",
          "src/console/files/output_replacement.cpp",
          "const bool aged = made.modified_seconds - status.modified_seconds > kLeftoverAgeSeconds;",
          "const bool aged = made.modified_seconds - status.modified_seconds > -kLeftoverAgeSeconds;"),
    Fault("numbered leftovers of earlier versions have at most three digits",
          "src/console/files/replacement_name.cpp",
          "constexpr std::size_t kMostNumberedDigits = 3;",
          "constexpr std::size_t kMostNumberedDigits = 2;"),
    Fault("a new file's name names no process 0",
          "src/console/files/replacement_name.cpp",
          "end != creator.data() + creator.size() || pid <= 0 ||",
          "end != creator.data() + creator.size() || pid < 0 ||"),
    Fault("the saves of two instances do not mix", "src/app/program_flow.cpp",
          "const FileLock saving = store.LockSaving(std::ref(waiting));",
          "(void)waiting;"),
    Fault("the wait for another copy says so at half a second, not just after",
          "src/app/another_copy_wait.cpp",
          "if (!told_ && waited >= kTellAfter) {", "if (!told_ && waited > kTellAfter) {"),
    Fault("the wait for another copy says so after half a second",
          "src/app/another_copy_wait.cpp",
          "if (!told_ && waited >= kTellAfter) {", "if (!told_ && waited >= 10 * kTellAfter) {"),
    Fault("the wait for another copy tries the lock every 50 ms, not every 500",
          "src/app/another_copy_wait.h",
          "kTryEvery = std::chrono::milliseconds(50);",
          "kTryEvery = std::chrono::milliseconds(500);"),
    Fault("Ctrl-C stops the wait for another copy", "src/app/another_copy_wait.cpp",
          "constexpr std::uint8_t kCtrlC = 0x03;", "constexpr std::uint8_t kCtrlC = 0x04;"),
    Fault("the record is saved before the launch file is written", "src/app/program_flow.cpp",
          "  store.Save(record);\n  LaunchFileWriter(files).Write(record);",
          "  LaunchFileWriter(files).Write(record);\n  store.Save(record);"),
    # The old file closed only once the new one is made: open together, for a moment.
    Fault("a quit needs the data file's lock and one descriptor more",
          "src/console/files/output_replacement.cpp",
          "    (void)fs.Close(existing);\n  } else if (existing != -ENOENT) {\n"
          "    throw ErrorFor({FileStep::kOpen, -existing}, OpenMode::kOutput, where);\n  }\n\n"
          "  const int created = CreateNewFile(existing >= 0 ? old.mode & 0777 : "
          "kNewFileMode);\n",
          "  } else if (existing != -ENOENT) {\n"
          "    throw ErrorFor({FileStep::kOpen, -existing}, OpenMode::kOutput, where);\n  }\n\n"
          "  const int created = CreateNewFile(existing >= 0 ? old.mode & 0777 : "
          "kNewFileMode);\n"
          "  if (existing >= 0) (void)fs.Close(existing);\n"),
    Fault("a save locks its own new file, so no other save takes it for a leftover",
          "src/console/files/output_replacement.cpp",
          "const bool taken = fs.TryLock(descriptor) == -EWOULDBLOCK;", "const bool taken = false;"),
    Fault("a save holds its new file's lock until the rename",
          "src/console/files/output_replacement.cpp",
          "const int renamed = fs.Rename(new_path_, target_);",
          "const int renamed = (fs.Close(std::exchange(descriptor_, -1)), "
          "fs.Rename(new_path_, target_));"),
    Fault("a replaced launch file gets no attribute the old one lacked",
          "src/console/files/output_replacement.cpp",
          "if (!the_old_has_it && fs.RemoveAttribute(descriptor, name) < 0) return false;",
          "if (!the_old_has_it && false) return false;"),
    Fault("an attribute the new file cannot lose keeps the old file in place",
          "src/console/files/output_replacement.cpp",
          "if (!the_old_has_it && fs.RemoveAttribute(descriptor, name) < 0) return false;",
          "if (!the_old_has_it && fs.RemoveAttribute(descriptor, name) < 0) continue;"),
    Fault("the launch file has no banner when a saved game is loaded",
          "src/launch/launch_file_writer.cpp",
          "if (record.LoadGame == kOn) {", "if (record.LoadGame == kOff) {"),
    # Exit codes and signals
    Fault("255 after a failure", "src/console/failure/failure_report.cpp",
          "return FinishWithPause(console, 255);", "return FinishWithPause(console, 1);"),
    Fault("128 + n after an ending signal", "src/console/failure/failure_report.cpp",
          "return end.exit_code;\n  } catch (const SignalEnding& ending) {\n    return 128 +",
          "return end.exit_code;\n  } catch (const SignalEnding& ending) {\n    return 0 +"),
    Fault("an ending signal ends the program at a key wait",
          "src/console/terminal/posix/terminal_hold.cpp",
          "if (const int ending = signals_.ending_signal()) throw SignalEnding{ending};",
          "(void)0;"),
    Fault("a stop from outside and fg draw the whole screen anew",
          "src/console/terminal/posix/terminal_hold.cpp",
          "if (signals_.TakeContinued() || !held_) {", "if (!held_) {"),
    Fault("a crash gives the terminal's settings back",
          "src/console/terminal/posix/crash_restore.cpp",
          "if (copy.has_settings) tcsetattr(copy.settings_fd, TCSANOW, &copy.settings);",
          "(void)copy.settings_fd;"),
    Fault("a closed standard descriptor is opened on /dev/null",
          "src/console/terminal/posix/standard_descriptors.cpp",
          "for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {",
          "for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {"),
    # Piped use
    Fault("piped keys: a CR LF pair is one CR", "src/console/piped_key_bytes.h",
          "const bool folded = last_was_cr_ && byte == '\\n';", "const bool folded = false;"),
    Fault("redirected output is plain lines with CR LF", "src/console/console.cpp",
          'out += "\\r\\n";', "out += '\\n';"),
    Fault("no key is awaited at the end when input or output is redirected",
          "src/console/failure/failure_report.cpp",
          "if (console.input_redirected() || console.output_redirected()) return exit_code;",
          "if (console.input_redirected() && console.output_redirected()) return exit_code;"),
    # Terminals
    Fault("the terminal's settings are given back on every way out",
          "src/console/terminal/posix/terminal.cpp",
          "  if (!raw_ || !saved_) return;", "  return;"),
    Fault("eight colours show the bright half as bold, never SGR 90 to 97",
          "src/console/terminal/terminal_profile.cpp",
          "return *colours < 16 ? ColourDepth::kEight : ColourDepth::kSixteen;",
          "return ColourDepth::kSixteen;"),
    Fault("a terminal without cursor addressing gets plain lines",
          "src/console/terminal/terminal_profile.cpp",
          'profile.cursor_addressing = cup && cup->starts_with("\\x1b[");',
          "profile.cursor_addressing = true;"),
    Fault("keypad transmit mode is given back", "src/console/presenter/presenter.cpp",
          "out += traits_.keypad_off;", "(void)traits_.keypad_off;"),
    # Full screens and plain terminals ring through the one screen interface.
    Fault("the bell rings once a burst, on a full screen and a plain terminal alike",
          "src/console/terminal/screen_output.cpp",
          "Send(bells_.Ring(screen_.TakeBells(), now), ending_, now);",
          "Send(screen_.TakeBells() > 0, ending_, now);"),
    Fault("a bell owed a whole pause after the last rings again",
          "src/console/terminal/bell_burst.cpp",
          "const bool rings = !last_owed_ || now - *last_owed_ >= kPause;",
          "const bool rings = !last_owed_ || now - *last_owed_ > kPause;"),
    Fault("a pause of a quarter second, not two and a half, ends a burst of bells",
          "src/console/terminal/bell_burst.h",
          "kPause = TypeAhead::kBurstPause;", "kPause = TypeAhead::kBurstPause * 10;"),
    Fault("a pause of a quarter second, not a fortieth, ends a burst of bells",
          "src/console/terminal/bell_burst.h",
          "kPause = TypeAhead::kBurstPause;", "kPause = TypeAhead::kBurstPause / 10;"),
    Fault("a frame that owes one bell rings it", "src/console/terminal/bell_burst.cpp",
          "if (bells <= 0) return false;", "if (bells <= 1) return false;"),
    Fault("a burst lasts while bells keep being owed, counted from the last",
          "src/console/terminal/bell_burst.cpp",
          "  last_owed_ = now;\n", "  if (rings) last_owed_ = now;\n"),
    Fault("up to 4096 keys wait as type-ahead", "src/console/keys/type_ahead.h",
          "static constexpr std::size_t kCapacity = 4096;",
          "static constexpr std::size_t kCapacity = 64;"),
    Fault("no answer to a position request is left for the shell",
          "src/console/terminal/posix/console_session.cpp",
          "if (session_keys_ && hold_->ShowsAtGiveBack()) session_keys_->AwaitAnswer();",
          "(void)session_keys_;"),
    Fault("an answer clears the bytes counted in flight", "src/console/terminal/flow_control.cpp",
          "if (awaited_count_ == 0) in_flight_ = 0;", "(void)0;"),
    Fault("a terminal never heard from holds no frame", "src/console/terminal/flow_control.cpp",
          "return answered_ && FrameRequestAwaited();", "return FrameRequestAwaited();"),
    Fault("a position is asked for once a second's worth of bytes may be in flight, not ten",
          "src/console/terminal/flow_control.h",
          "kBytesWorthAsking = 240;", "kBytesWorthAsking = 2400;"),
    Fault("a position is asked for as the bytes in flight reach a second's worth, not beyond",
          "src/console/terminal/flow_control.cpp",
          "in_flight_ < static_cast<double>(kBytesWorthAsking)) {",
          "in_flight_ <= static_cast<double>(kBytesWorthAsking)) {"),
    Fault("a position request never heard from is awaited two seconds beyond its bytes' time",
          "src/console/terminal/flow_control.h",
          "kFirstAnswerMargin{2000};", "kFirstAnswerMargin{200};"),
    Fault("a position request is awaited twice the time its bytes take at the rate measured",
          "src/console/terminal/flow_control.cpp",
          "TimeFor(2.0 * static_cast<double>(outstanding), rate_);",
          "TimeFor(1.0 * static_cast<double>(outstanding), rate_);"),
    Fault("a position request's round trip is a small request's, never a large frame's",
          "src/console/terminal/flow_control.cpp",
          "if (outstanding < kBytesWorthAsking) round_trip_ = trip;",
          "if (outstanding < 10 * kBytesWorthAsking) round_trip_ = trip;"),
    Fault("a position request is sent for the probe, the style question and a frame at once",
          "src/console/terminal/flow_control.h",
          "kMostAwaited = 3;", "kMostAwaited = 2;"),
    Fault("a position request's answers tell the most the line carried, not the least",
          "src/console/terminal/flow_control.cpp",
          "rate_ = std::max(rate_, static_cast<double>(outstanding) / seconds);",
          "rate_ = std::min(rate_, static_cast<double>(outstanding) / seconds);"),
    Fault("a key's sequence is awaited at most a second, not ten, however far the line",
          "src/console/terminal/flow_control.h",
          "kMostPatience{1000};", "kMostPatience{10000};"),
    Fault("a key's sequence is awaited three bytes' time longer on a slow line, not thirty",
          "src/console/terminal/flow_control.cpp",
          "patience += TimeFor(3, settings_.line_bytes_per_second);",
          "patience += TimeFor(30, settings_.line_bytes_per_second);"),
    # Cursor shapes
    Fault("the cursor shape of insert mode is a blinking block, not a steady one",
          "src/console/presenter/presenter.cpp",
          "sequences::AppendDecCursorStyle(out, block ? 1 : 3);",
          "sequences::AppendDecCursorStyle(out, block ? 2 : 3);"),
    Fault("the cursor shape the Linux console had is given back at its own size, 0",
          "src/console/presenter/presenter.cpp",
          "sequences::AppendLinuxCursorSize(out, 0);", "sequences::AppendLinuxCursorSize(out, 1);"),
    Fault("the cursor shape urxvt starts with, a steady block, is given back",
          "src/console/terminal/terminal_profile.cpp",
          "constexpr int kSteadyBlock = 2;", "constexpr int kSteadyBlock = 1;"),
    Fault("the cursor shape reported as a steady bar, style 6, is given back",
          "src/console/presenter/sequences.h",
          "kLastDecCursorStyle = 6;", "kLastDecCursorStyle = 5;"),
    Fault("the cursor shape is not asked of a terminal whose entry gives it back (Se)",
          "src/console/terminal/terminal_profile.cpp",
          "traits.cursor_style_end.empty() &&", "true &&"),
    Fault("the cursor shape goes to st, never to an Atari ST (st52)",
          "src/console/terminal/terminal_profile.cpp",
          'return term == "st" || StartsWithAny(term, kObeysDecscusr);',
          'return term.starts_with("st") || StartsWithAny(term, kObeysDecscusr);'),
    Fault("the cursor shape of overwrite mode on the Linux console is size 2, an underline",
          "src/console/presenter/presenter.cpp",
          "sequences::AppendLinuxCursorSize(out, block ? 4 : 2);",
          "sequences::AppendLinuxCursorSize(out, block ? 4 : 3);"),
    Fault("the cursor shape a terminal reports has at most two digits",
          "src/console/keys/key_decoder.cpp",
          "if (body.empty() || body.size() > 2) return;",
          "if (body.empty() || body.size() > 3) return;"),
    Fault("keys typed ahead are read as typed", "src/console/terminal/posix/terminal.cpp",
          "UndoInputTranslation(buffer, ahead, typed_ahead_flags_);", "(void)ahead;"),
    Fault("only the answer to the style question counts, once",
          "src/console/presenter/presenter.cpp",
          "if (!std::exchange(style_report_awaited_, false)) return;", "(void)0;"),
    Fault("nothing of a terminal's string is a key", "src/console/keys/key_decoder.cpp",
          "AddToStringHead(kEsc);\n    if (byte == kEsc) return;\n    state_ = State::kString;\n"
          "    return AddToStringHead(byte);",
          "state_ = State::kEscape;\n    raw_size_ = 0;\n    Record(kEsc);\n"
          "    return AfterEscape(byte);"),
    Fault("a signal during the end's wait exits 128 + n",
          "src/console/terminal/posix/console_session.cpp",
          "return ending != 0 ? 128 + ending : exit_code;", "return exit_code;"),
    Fault("the layering holds", "src/console/presenter/glyphs.h",
          '#include "console/screen_frame.h"',
          '#include "console/screen_frame.h"\n#include "app/main_menu.h"'),
    Fault("a room the Windows build shares includes no POSIX header",
          "src/console/keys/key_sequences.cpp", "#include <algorithm>",
          "#include <algorithm>\n#include <unistd.h>", tests="tools.room_layers"),
]


def plant(scratch, fault):
    """Changes the fault's text in the scratch copy; returns the original text of the file,
    or raises ValueError when the text is not found exactly once."""
    path = os.path.join(scratch, fault.path)
    with open(path, encoding="utf-8") as f:
        original = f.read()
    hits = original.count(fault.line)
    if hits != 1:
        raise ValueError(f"{fault.path}: the text is found {hits} times: {fault.line!r}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(original.replace(fault.line, fault.becomes))
    return original


def list_faults(faults):
    """Each fault's promise and whether its line is found exactly once."""
    unfound = 0
    for fault in faults:
        with open(os.path.join(ROOT, fault.path), encoding="utf-8") as f:
            hits = f.read().count(fault.line)
        unfound += hits != 1
        print(f"{'ok' if hits == 1 else f'found {hits} times'}  {fault.promise} ({fault.path})")
    return 1 if unfound else 0


def run(command, cwd, timeout=None, env=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=timeout,
                          env=env)


def failed_tests(ctest_output):
    return re.findall(r"^\s*\d+ - (\S+) \(Failed|^\s*\d+ - (\S+) \(Timeout", ctest_output, re.M)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", action="append",
                        help="plant only the faults whose promise holds this text (repeatable)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", action="store_true", help="keep the scratch copy")
    parser.add_argument("--list", action="store_true",
                        help="only check that every fault's line is found once in the tree")
    args = parser.parse_args(argv[1:])
    faults = [f for f in FAULTS if not args.only or any(o in f.promise for o in args.only)]
    if args.list:
        return list_faults(faults)

    scratch = tempfile.mkdtemp(prefix="grixzarn-planted-")
    os.chmod(scratch, 0o755)  # the tests that run the program as another user reach it
    try:
        # The tree as committed and changed, without build folders.
        files = run(["git", "ls-files", "-co", "--exclude-standard"], ROOT).stdout.split("\n")
        for name in filter(None, files):
            target = os.path.join(scratch, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.isfile(os.path.join(ROOT, name)):
                shutil.copy2(os.path.join(ROOT, name), target)
        build = os.path.join(scratch, "build")
        configure = run(["cmake", "-S", scratch, "-B", build, "-DCMAKE_BUILD_TYPE=Release"], scratch)
        if configure.returncode != 0:
            print(configure.stdout + configure.stderr)
            return 1
        first = run(["cmake", "--build", build, "-j", str(args.jobs)], scratch)
        if first.returncode != 0:
            print(first.stdout[-3000:] + first.stderr[-3000:])
            return 1

        # A test that a fault breaks may leave its folders behind: in the scratch copy's own
        # temporary folder, they go with it.
        temporary = os.path.join(scratch, "tmp")
        os.makedirs(temporary)
        os.chmod(temporary, 0o1777)
        suite_env = dict(os.environ, TMPDIR=temporary)
        # The suite must pass before anything is planted, or a failure says nothing.
        baseline = run(["ctest", "--test-dir", build, "-j", str(args.jobs), "--timeout", "300"],
                       scratch, env=suite_env)
        if baseline.returncode != 0:
            broken = sorted({a or b for a, b in failed_tests(baseline.stdout)})
            print("the suite fails before any fault is planted: " + ", ".join(broken))
            return 1

        missed = 0
        for fault in faults:
            try:
                original = plant(scratch, fault)
            except ValueError as error:
                print(f"NOT PLANTED  {fault.promise}: {error}")
                missed += 1
                continue
            try:
                built = run(["cmake", "--build", build, "-j", str(args.jobs)], scratch)
                if built.returncode != 0:
                    print(f"NOT PLANTED  {fault.promise}: the fault does not build")
                    missed += 1
                    continue
                # The first failure is enough to say the fault is caught.
                command = ["ctest", "--test-dir", build, "-j", str(args.jobs), "--timeout", "300",
                           "--stop-on-failure"]
                if fault.tests:
                    command += ["-R", fault.tests]
                result = run(command, scratch, env=suite_env)
                names = sorted({a or b for a, b in failed_tests(result.stdout)})
                if result.returncode != 0 and names:
                    shown = ", ".join(names[:4]) + (f" and {len(names) - 4} more" if len(names) > 4 else "")
                    print(f"caught       {fault.promise}: {shown}")
                else:
                    print(f"MISSED       {fault.promise} ({fault.path})")
                    missed += 1
            finally:
                with open(os.path.join(scratch, fault.path), "w", encoding="utf-8") as f:
                    f.write(original)
        print(f"{len(faults) - missed} of {len(faults)} planted faults caught")
        return 1 if missed else 0
    finally:
        if args.keep:
            print(f"scratch copy kept in {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
