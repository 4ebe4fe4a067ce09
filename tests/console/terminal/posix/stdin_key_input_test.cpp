#include "console/terminal/posix/stdin_key_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/printers.h"
#include "support/visible_bytes.h"

namespace grixzarn {
namespace {

// A piece of input, written to the pipe only once every key of the pieces before it has been
// read, so that it reaches the program in a read of its own; and the keys it must give.
struct Piece {
  std::string bytes;
  std::string keys;
};

struct PipedCase {
  std::string_view name;
  std::vector<Piece> pieces;
};

// Bytes are keys as they are, except that the LF of a CR LF pair is dropped, wherever the
// reads split the pair; the end of the input is "Input past end of file".
const PipedCase kCases[] = {
    {"CR alone", {{"c3\rq", "c3\rq"}}},
    {"LF alone", {{"c3\nq", "c3\nq"}}},
    {"CR LF in one read", {{"c3\r\nq", "c3\rq"}}},
    {"CR LF split across reads", {{"c3\r", "c3\r"}, {"\nq", "q"}}},
    {"LF CR is two keys", {{"a\n\rb", "a\n\rb"}}},
    {"CR CR LF", {{"\r\r\n", "\r\r"}}},
    {"CR LF LF", {{"\r\n\n", "\r\n"}}},
    {"a line cut off by the end", {{"g555", "g555"}}},
    {"control bytes and code page 437", {{std::string("\x1b[A\x03\x00\xff", 6), std::string("\x1b[A\x03\x00\xff", 6)}}},
};

class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  int read_end() const { return fds_[0]; }
  bool Write(const std::string& bytes) const {
    return write(fds_[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void CloseWriteEnd() {
    close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

TEST(StdinKeyInput, GivesEachByteAsAKeyFoldsCrLfAndFailsAtTheEndOfTheInput) {
  for (const PipedCase& c : kCases) {
    SCOPED_TRACE(std::string(c.name));
    Pipe input;
    ASSERT_GE(input.read_end(), 0);
    SignalWatch signals;
    int shown = 0;
    StdinKeyInput keys(input.read_end(), signals, [&] { ++shown; }, [] {});
    std::string got;
    for (const Piece& piece : c.pieces) {
      ASSERT_TRUE(input.Write(piece.bytes));
      for (std::size_t i = 0; i < piece.keys.size(); ++i) {
        const KeyEvent key = keys.NextKey(CallSite::current());
        EXPECT_EQ(key.scan, 0) << "piped bytes carry no scan code";
        got += static_cast<char>(key.character);
      }
    }
    std::string wanted;
    for (const Piece& piece : c.pieces) wanted += piece.keys;
    EXPECT_EQ(test_support::Visible(got), test_support::Visible(wanted));
    EXPECT_EQ(shown, static_cast<int>(c.pieces.size())) << "the screen is shown once a read";

    input.CloseWriteEnd();
    try {
      const KeyEvent extra = keys.NextKey(CallSite::current());
      ADD_FAILURE() << "a key past the end of the input: " << testing::PrintToString(extra);
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), RunErrorCode::kInputPastEndOfFile);
    }
  }
}

}  // namespace
}  // namespace grixzarn
