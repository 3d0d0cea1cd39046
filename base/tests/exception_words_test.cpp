// Exception texts as the error line shows them: a library's codes and
// member names become what went wrong; other texts stand.

#include "base/exception_words.hpp"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ExceptionWords, LibrarySpellingsBecomeWhatWentWrong) {
  struct Case {
    std::string what, words;
  };
  const Case cases[] = {
      {"[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
       "invalid literal; last read: '<'",
       "not valid JSON: parse error at line 1, column 1: syntax error while parsing value - invalid literal; "
       "last read: '<'"},
      {"[json.exception.type_error.302] type must be string, but is null",
       "a value of another type than expected: type must be string, but is null"},
      {"[json.exception.out_of_range.403] key 'features' not found", "a value is missing: key 'features' not found"},
      {"[json.exception.other_error.501] unsuccessful", "unreadable JSON: unsuccessful"},
      {"[json.exception.parse_error.101]", "not valid JSON"},
      {"HTTP status 503 Service Unavailable", "HTTP status 503 Service Unavailable"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base::exception_words(c.what), c.words) << c.what;
}

// What the standard library really throws, caught as the tasks catch it.
TEST(ExceptionWords, StandardChecksAndAllocationFailures) {
  const auto caught = [](auto&& fail) -> std::string {
    try {
      fail();
    } catch (const std::exception& e) {
      return base::exception_words(e);
    }
    return "nothing thrown";
  };
  const std::vector<int> three(3);
  const std::map<int, int> none;
  const std::string four = "four";
  EXPECT_EQ(caught([&] { (void)three.at(5); }), "a value in the data could not be read");
  EXPECT_EQ(caught([&] { (void)none.at(1); }), "a value in the data could not be read");
  EXPECT_EQ(caught([&] { (void)four.substr(10); }), "a value in the data could not be read");
  EXPECT_EQ(caught([] { (void)std::stoi("x"); }), "a value in the data could not be read");
  EXPECT_EQ(caught([] { throw std::bad_alloc(); }), "out of memory");
  EXPECT_EQ(caught([] { throw std::runtime_error("the store refused"); }), "the store refused");
}

}  // namespace
