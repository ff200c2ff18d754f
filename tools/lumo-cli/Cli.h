#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Shared by the verbs of lumo-cli.
namespace cli {

// Wrong usage: main prints the usage and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A file that is missing or damaged: main prints "lumo-cli: " + message and exits with 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments after the verb: positionals in order, and the options that the verb knows.
class Args {
public:
    Args(std::vector<std::string> args) : rest(std::move(args)) {}

    // Removes "--name VALUE" and returns VALUE, or `fallback` when the option is absent.
    std::string Value(const std::string& name, const std::string& fallback = {});
    bool Has(const std::string& name) const;
    // Removes "--name"; true when it was there.
    bool Flag(const std::string& name);
    // The positionals, once every option has been taken; an unknown option is a usage error.
    std::vector<std::string> Positionals(std::size_t count);

private:
    std::vector<std::string> rest;
};

int RunTree(Args& args);
int RunSearch(Args& args);
int RunEntry(Args& args);
int RunForms(Args& args);
int RunLemmas(Args& args);
int RunFind(Args& args);
int RunRtf(Args& args);

// Text typed on the command line goes the way typed text goes in the windows: it passes
// through the display encoding (CP1250), so what CP1250 cannot hold is transliterated.
std::string TypedToUtf8(const std::string& utf8);
std::string TypedToIso(const std::string& utf8);

} // namespace cli
