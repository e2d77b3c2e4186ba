// messages_test_helper NAME COUNT GO: waits until the file GO exists, then shows COUNT message boxes headlessly, each with a text naming this process and the box's number,
// so that the test can check that processes sharing one log never mix their lines.
#include "messages/messages.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int count = std::atoi(argv[2]);
    // Started one after the other, the writers would hardly overlap without a common start.
    for (int waited = 0; !std::filesystem::exists(argv[3]); ++waited) {
        if (waited > 30000)
            return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < count; ++i)
        vantor::messages::messageBox(std::string(argv[1]) + " message " + std::to_string(i) + " " +
                                         std::string(300, 'x'),
                                     "caption", vantor::messages::Buttons::YesNo);
    return 0;
}
