#ifndef APOYO_EXTREMO_H
#define APOYO_EXTREMO_H

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/conector.h"

// The far end of one link: one port of the given shape over two byte buffers. It
// never runs (frequency 0), so its exchange never sleeps and the test thread drives
// both ends in turn.
class Extremo : public Conectable {
 public:
  Extremo(int esid, unsigned lentrada, unsigned lsalida) : Conectable(0, 99) {
    nuevo_puerto(1, esid, sale.data(), entra.data(), lentrada, lsalida);
  }
  template <class T>
  void ofrece(const T& valor) {
    std::memcpy(sale.data(), &valor, sizeof valor);
  }
  template <class T>
  T recibido() const {
    T valor;
    std::memcpy(&valor, entra.data(), sizeof valor);
    return valor;
  }
  std::array<unsigned char, 64> sale{};
  std::array<unsigned char, 64> entra{};
};

// Joins a port of the device to the far end's port 1 through its own connector.
struct Enlace {
  Enlace(Conectable& dispositivo, unsigned puerto, Extremo& otro) : conector(1) {
    EXPECT_EQ(dispositivo.conectar(&conector, puerto), 0);
    EXPECT_EQ(otro.conectar(&conector, 1), 0);
  }
  Conector conector;
};

// A source of one float and a reader of one float.
inline Extremo fuente() { return Extremo(2, 4, 0); }
inline Extremo sumidero() { return Extremo(-2, 0, 4); }

#endif
