#pragma once
// The sample records of sample_records.txt, which the Python tests read too: the one place a
// test's starting record is spelt. A name the file lacks throws, naming what it has.

#include <string_view>

#include "settings/settings_record.h"

namespace grixzarn::test_support {

SettingsRecord SampleRecord(std::string_view name);

}  // namespace grixzarn::test_support
