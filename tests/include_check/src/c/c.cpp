#include <b/b.h>
#include "b/b.h"
#include "nobody/else.h"
