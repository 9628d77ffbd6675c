#include "utils/exception.h"

#include <new>
#include <typeinfo>
#include <functional>

QString describeException(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const AppInitializationException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

bool isProgrammingError(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error &) {
        return true;
    } catch (const std::bad_alloc &) {
        return true;
    } catch (const std::bad_cast &) {
        return true;
    } catch (const std::bad_function_call &) {
        return true;
    } catch (const std::exception &) {
        return false;
    } catch (...) {
        return true;
    }
}
