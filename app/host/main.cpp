#include "app/host/run.h"

int main() { return vardeko_lib::run::run(); }
