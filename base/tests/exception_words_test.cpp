// Exception texts as the error line shows them: the standard library's
// member names become what went wrong; other texts stand.

#include "base/exception_words.hpp"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ExceptionWords, OtherTextsStand) {
  struct Case {
    std::string what, words;
  };
  const Case cases[] = {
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
