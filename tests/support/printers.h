#pragma once
// GoogleTest printers for the program's own values, so that a failing comparison says what
// differed: a settings record field by field, an error code by its message, a key by its
// name. Found by argument-dependent lookup; a test includes this header to use them.

#include <ostream>
#include <string>

#include "console/key_event.h"
#include "console/run_error.h"
#include "settings/settings_record.h"

namespace grixzarn {

// DeathMatch="ON " Host="OFF" Baud="9600 " ... SkillLevel=3 Episode=2 ..., text fields with
// their bytes spelt out (a record never saved shows \x00).
void PrintTo(const SettingsRecord& record, std::ostream* out);
// "Disk full (61)".
void PrintTo(RunErrorCode code, std::ostream* out);
// "Disk full (write: No space left on device) at file_services.cpp:123 [code 61]".
void PrintTo(const RunError& error, std::ostream* out);
// "'a'", "Enter", "Ctrl-C", "Left", "Ctrl-Left", "F12", "Ctrl-Break", or the bytes in hex
// for a key without a name.
void PrintTo(const KeyEvent& key, std::ostream* out);

namespace test_support {
// The names PrintTo gives, for messages built by hand.
std::string KeyName(const KeyEvent& key);
std::string RecordText(const SettingsRecord& record);
// "Baud is \"4800 \", expected \"9600 \"; Port is ...": only the fields that differ.
std::string FieldsThatDiffer(const SettingsRecord& actual, const SettingsRecord& expected);
}  // namespace test_support

}  // namespace grixzarn
