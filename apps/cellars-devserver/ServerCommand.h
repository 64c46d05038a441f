#pragma once
// The shape every dev server subcommand shares: --help, parse the flags
// (usage on error, status 2), start (status 1 when it cannot), print the
// address, serve until SIGINT or SIGTERM, stop.
#include <signal.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

template <class Server, class Options>
int RunServerCommand(const std::string& name, const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::cout << Options::Usage();
        return 0;
    }
    auto parsed = Options::Parse(args);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "cellars-devserver " << name << ": " << *error << '\n' << Options::Usage();
        return 2;
    }

    // Block the stop signals before the server threads start, so that only
    // sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Server server(std::move(std::get<Options>(parsed)));
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::cerr << "cellars-devserver " << name << ": " << e.what() << '\n';
        return 1;
    }
    std::cout << "listening on " << server.Address() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}
