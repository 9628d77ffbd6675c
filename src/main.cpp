/*
 * Hands control to App::run and returns its result as exit code.
 */
#include "app/ui/app.h"

int main(int argc, char **argv)
{
    return quillion::app::App::run(argc, argv);
}
