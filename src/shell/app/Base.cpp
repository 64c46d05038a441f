/*
 * Fetches the facade once per component; the stored pointer stays usable because the instance is
 * never replaced.
 */
#include "shell/app/Base.h"

#include "shell/app/AppFacade.h"

AppFacade& Base::facade() {
    if (!m_Facade) m_Facade = &AppFacade::Instance();
    return *m_Facade;
}
