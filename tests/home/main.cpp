#include "tst_home.h"
#include "utils/theme.h"

#include <QApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::loadFonts();
    int status = 0;
    {
        TestHomeController t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
