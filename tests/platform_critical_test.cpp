/*
 * Checks how errno values are sorted into device failures and ordinary ones, and how
 * with_critical_retry acts on the handler's answer. The critical_retry fixture installs
 * scripted_handler, which takes its replies from answers and logs each call in questions, while
 * failing builds an operation that fails a set number of times. Both vectors are global because
 * the handler is a plain function, so SetUp empties them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/critical.h"

namespace {

TEST(critical_code_for, device_failures_and_ordinary_ones)
{
    struct {
        int err;
        bool writing;
        // -1 marks an ordinary error that is returned without asking. The direction can matter:
        // EIO gives 10 when writing and 11 when reading.
        int code;
    } cases[] = {
        {EROFS, true, 0},    {EROFS, false, 0},    {ENXIO, false, 2},  {ENODEV, true, 2},
        {ENOSPC, true, 10},  {EDQUOT, true, 10},   {EIO, true, 10},    {EIO, false, 11},
        {ESTALE, false, 12}, {ENOENT, false, -1},  {EACCES, true, -1}, {EPERM, true, -1},
        {EISDIR, false, -1}, {ENOTDIR, false, -1}, {EEXIST, true, -1}, {ENAMETOOLONG, true, -1},
        {EINVAL, false, -1}, {0, false, -1},
    };
    for (auto c : cases) {
        EXPECT_EQ(platform::critical_code_for(c.err, c.writing), c.code)
            << "errno " << c.err << (c.writing ? " writing" : " reading");
    }
}

// A handler that answers from a script and records what it was asked.
struct asked {
    int code;
    unsigned short ax;
};
std::vector<asked> questions;
std::vector<int> answers;

int scripted_handler(int code, unsigned short ax)
{
    questions.push_back({code, ax});
    // Overwriting errno here proves that the caller gets back the operation's own error and not
    // one left by the handler.
    errno = EINTR; // the panel's own calls may change errno
    // With the script used up the answer is 3, cancel, so a retry loop always ends.
    int answer = answers.empty() ? 3 : answers.front();
    if (!answers.empty()) {
        answers.erase(answers.begin());
    }
    return answer;
}

class critical_retry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        questions.clear();
        answers.clear();
        platform::set_critical_handler(scripted_handler);
    }
    void TearDown() override { platform::set_critical_handler(nullptr); }

    // An operation that fails with the given errnos in turn, then succeeds.
    auto failing(std::vector<int> errs)
    {
        // The list is copied into the lambda, but calls belongs to the fixture so the test can
        // read it. With two errnos, calls 1 and 2 fail and call 3 succeeds.
        return [this, errs]() {
            ++calls;
            if (calls <= static_cast<int>(errs.size())) {
                errno = errs[static_cast<std::size_t>(calls - 1)];
                return false;
            }
            return true;
        };
    }
    int calls = 0;
};

TEST_F(critical_retry, success_asks_nothing)
{
    EXPECT_TRUE(platform::with_critical_retry(true, failing({})));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(questions.empty());
}

TEST_F(critical_retry, ordinary_failure_fails_at_once)
{
    EXPECT_FALSE(platform::with_critical_retry(false, failing({ENOENT})));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(questions.empty());
}

TEST_F(critical_retry, retry_repeats_the_operation_until_it_succeeds)
{
    // Each 1 asks for another try: EIO, then ENOSPC, then success, which makes three calls and two
    // questions.
    answers = {1, 1};
    EXPECT_TRUE(platform::with_critical_retry(true, failing({EIO, ENOSPC})));
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].code, 10);
    EXPECT_EQ(questions[0].ax, 0x1800);
    EXPECT_EQ(questions[1].code, 10);
}

TEST_F(critical_retry, cancel_fails_with_the_operations_errno)
{
    // The retry leads to EROFS and the 3 cancels there, so the third errno in the list is never
    // reached.
    answers = {1, 3};
    EXPECT_FALSE(platform::with_critical_retry(false, failing({EIO, EROFS, EIO})));
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].code, 11);
    EXPECT_EQ(questions[1].code, 0);
}

TEST_F(critical_retry, an_answer_not_offered_fails_too)
{
    // 0 is neither retry nor cancel, and it ends the operation like a cancel.
    answers = {0};
    EXPECT_FALSE(platform::with_critical_retry(true, failing({EIO})));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(calls, 1);
}

TEST_F(critical_retry, without_a_handler_a_device_failure_fails_at_once)
{
    platform::set_critical_handler(nullptr);
    EXPECT_FALSE(platform::with_critical_retry(true, failing({ENOSPC})));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(questions.empty());
}

} // namespace
