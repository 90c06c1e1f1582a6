#include "app/driver.h"
#include "platform/command_line.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  return dravex::RunDravex(dravex::CommandLineArguments(argc, argv));
}
