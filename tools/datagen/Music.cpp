#include "DataSet.h"

namespace quor::datagen {

bool GenerateMusic(const std::string&, std::string*) {
    return true;
}

}  // namespace quor::datagen
