// The alert rules window's start of a rule backtest on a record built by hand: the request
// is taken once, a replay needs a rule and a site, and each replay gets a
// fresh progress record.

#include "app/ui/alert_rules/alert_rules_apply.hpp"

#include <gtest/gtest.h>

#include "app/tasks/rule_backtest.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/alert_rules/alert_rules_state.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

class BacktestStart : public ::testing::Test {
 protected:
  test_support::TempHome home;
  TestRecord app{{.panes = {"KTLX"}, .runtime = RuntimeThreads{1, 1}}};

  void SetUp() override {
    AlertRule warning;
    warning.trigger = dezova::rule_trigger::Warning{"Tornado"};  // ends at once, nothing listed
    app.settings.alert_rules = {warning};
  }
  // Lets every started replay finish.
  void finish() { app.runtime->shutdown(); }
};

TEST_F(BacktestStart, RequestStartsOneReplayWithItsOwnProgress) {
  app.ui->alert_rules->backtest_request = sys_days(2024y / May / 20);
  start_rule_backtest(app, app, app, app);
  EXPECT_FALSE(app.ui->alert_rules->backtest_request) << "the request is taken";
  ASSERT_TRUE(app.ui->alert_rules->backtest_status);
  const auto first = app.ui->alert_rules->backtest_status;

  start_rule_backtest(app, app, app, app);
  EXPECT_EQ(app.ui->alert_rules->backtest_status, first) << "no request, no new replay";

  app.ui->alert_rules->backtest_request = sys_days(2024y / May / 21);
  start_rule_backtest(app, app, app, app);
  EXPECT_NE(app.ui->alert_rules->backtest_status, first) << "a second replay replaces the first's progress";
  finish();
  EXPECT_EQ(first->view().message, "only scan triggers can be replayed from the archive");
  EXPECT_EQ(app.ui->alert_rules->backtest_status->view().message, "only scan triggers can be replayed from the archive");
}

TEST_F(BacktestStart, NothingStartsWithoutARuleOrASite) {
  auto previous = std::make_shared<BacktestProgress>();
  app.ui->alert_rules->backtest_status = previous;

  app.ui->alert_rules->backtest_rule_index = 1;  // past the list
  app.ui->alert_rules->backtest_request = sys_days(2024y / May / 20);
  start_rule_backtest(app, app, app, app);
  EXPECT_FALSE(app.ui->alert_rules->backtest_request) << "dropped, so it does not repeat";
  EXPECT_EQ(app.ui->alert_rules->backtest_status, previous);

  app.ui->alert_rules->backtest_rule_index = 0;
  app.panes[0].site.reset();
  app.ui->alert_rules->backtest_request = sys_days(2024y / May / 20);
  start_rule_backtest(app, app, app, app);
  EXPECT_FALSE(app.ui->alert_rules->backtest_request);
  EXPECT_EQ(app.ui->alert_rules->backtest_status, previous) << "no site: the previous progress stays";
  finish();
  EXPECT_FALSE(previous->view().message);
}

}  // namespace
}  // namespace gustline
