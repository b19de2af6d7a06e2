/*
 * Defines the wrong-thread exception outside the template header, so its message and destructor
 * exist once.
 */
#include "Core/SharedPtrFuture.h"

SharedPtrFutureInvalidThreadAccessException::SharedPtrFutureInvalidThreadAccessException()
    : std::logic_error("API must be invoked only from owner's thread!") {}

SharedPtrFutureInvalidThreadAccessException::~SharedPtrFutureInvalidThreadAccessException() = default;
