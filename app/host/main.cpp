/*
 * Program entry: hands the arguments to run and returns its status.
 */
#include "app/host/run.h"

int main(int argc, char** argv) { return vardeko_lib::run::run(argc, argv); }
