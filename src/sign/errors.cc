// The named errors of the signature stage; callers compare them by identity.
#include "sign/sign.h"

namespace tessaly::sign {

const Error ErrCantSign("the specified key cannot be used for signing");
const Error ErrNoSigners("no signing keys able to be used");
const Error ErrNoSubkey("unable to find specified subkey");

}  // namespace tessaly::sign
