// Entry point: hands the argument vector and the environment to the run
// driver and ends the process with the status the driver decides.
#include <cstdlib>
#include <iostream>

#include "run/driver.h"

int main(int argc, char** argv) {
  tessaly::run::Process proc{
      {},
      [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
      },
      std::cout,
      std::cerr,
  };
  for (int i = 0; i < argc; ++i)
    if (argv[i]) proc.argv.emplace_back(argv[i]);
  int status = tessaly::run::runMain(proc);
  std::cout.flush();
  return status;
}
