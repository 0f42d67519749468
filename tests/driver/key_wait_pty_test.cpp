// The dialogue at a terminal: after the third name and Enter, "Press any key
// to exit!" waits for a key of its own. The program runs on a pseudo-terminal
// as a user would start it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

// The program started in `work` with a new pseudo-terminal as its standard
// input, output and error; stopped when the object goes.
class on_terminal {
public:
    explicit on_terminal(const fs::path& work) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const std::string slave_name = ptsname(master_);
        const std::string binary = std::string(HV_BINARY_DIR) + "/harrowvine-seed";
        child_ = fork();
        if (child_ == 0) {
            setsid();
            const int slave = open(slave_name.c_str(), O_RDWR);
            if (slave < 0 || chdir(work.c_str()) != 0) _exit(126);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2) close(slave);
            close(master_);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~on_terminal() {
        if (child_ > 0 && !exited_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    on_terminal(const on_terminal&) = delete;
    on_terminal& operator=(const on_terminal&) = delete;

    bool started() const { return child_ > 0; }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads what the terminal shows until `text` has appeared (true) or
    // `seconds` have passed (false).
    bool wait_for(const std::string& text, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (screen_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return screen_.find(text) != std::string::npos;
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Whether the program has ended within `seconds`; its exit status in `status`.
    bool ended_within(double seconds, int& status) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            int wait_status = 0;
            if (waitpid(child_, &wait_status, WNOHANG) == child_) {
                exited_ = true;
                status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
                return true;
            }
            // Drain the terminal so the program never blocks on its output.
            wait_for("\x01", 0.02);
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    const std::string& screen() const { return screen_; }

private:
    int master_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    std::string screen_;
};

TEST(KeyWait, AtATerminalTheExitPromptWaitsForAKeyAfterTheThirdName) {
    const fs::path work = scratch_dir() / "work";
    fs::create_directories(work);
    on_terminal terminal(work);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.wait_for("Please input the map file: ", 30)) << terminal.screen();
    // Three names typed on three lines, each ended with Enter; the map file
    // does not exist, so the run ends at once with its message.
    terminal.type("missing.txt\n");
    ASSERT_TRUE(terminal.wait_for("Please input the data file: ", 30)) << terminal.screen();
    terminal.type("data.txt\n");
    ASSERT_TRUE(terminal.wait_for("Please input a filename to save result: ", 30)) << terminal.screen();
    terminal.type("result.txt\n");
    ASSERT_TRUE(terminal.wait_for("Press any key to exit!", 30)) << terminal.screen();
    EXPECT_NE(terminal.screen().find("Can not open the map file \"missing.txt\" !"), std::string::npos);
    int status = 0;
    // Still waiting a while later: the line end of the third name was not
    // taken for the key press.
    EXPECT_FALSE(terminal.ended_within(0.5, status)) << "the program did not wait for the key";
    terminal.type("\n");
    ASSERT_TRUE(terminal.ended_within(30, status)) << "the key press did not end the program";
    EXPECT_EQ(status, 255);
}

}  // namespace
