#include "DataSet.h"

namespace quor::datagen {

bool GenerateLogos(const std::string&, std::string*) {
    return true;
}

}  // namespace quor::datagen
