#include <gtest/gtest.h>

#include "core/base.h"

TEST(Periodo, Microsegundos) {
  EXPECT_EQ(Dispositivo(500, 1).obtiene_period_us(), 1999);
}
