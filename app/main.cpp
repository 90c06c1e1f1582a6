/*
 * Prepares the process, then returns RunDravex's result as the exit code.
 */
#include "app/driver.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  dravex::PrepareProcess();
  return dravex::RunDravex(argc, argv);
}
