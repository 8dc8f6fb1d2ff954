#ifndef BENCH_MONTAJE_H
#define BENCH_MONTAJE_H

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "control/controlador.h"
#include "control/watchdog.h"
#include "core/conector.h"
#include "link/bus.h"
#include "recorder/grabador.h"

// A fresh working directory whose queue key for the bus id is ours alone: the bus
// opens its queue there, and the queue and the directory go with this object.
class Directorio {
 public:
  explicit Directorio(int id_bus);
  ~Directorio();

 private:
  std::string anterior;
  std::string ruta;
  int cola = -1;
};

// The far end of one link: one port of the given shape over two byte buffers. It
// never runs, so stepping it never sleeps.
class Extremo : public Conectable {
 public:
  Extremo(int esid, unsigned lentrada, unsigned lsalida);
  unsigned char sale[256] = {};
  unsigned char entra[256] = {};
};

// A device under test and everything it is wired to, stepped synchronously once per
// period in the order they were put in (nothing runs, so nothing sleeps).
class Montaje {
 public:
  static constexpr int id_bus = 3101;

  // Owned and stepped.
  template <class D>
  D* pon(D* pieza) {
    piezas.emplace_back(pieza);
    return pieza;
  }

  // Owned and stepped; every port it has gets a far end of the complementary shape,
  // and a controller goes under the watchdog when there is one.
  template <class D>
  D* dispositivo(D* d) {
    pon(d);
    if constexpr (std::is_base_of_v<Conectable, D>) da_extremos(*d);
    if constexpr (std::is_base_of_v<Controlador<float>, D>)
      if (vigilante_ != nullptr) vigilante_->registrar(d, 20, true);
    return d;
  }

  // Wired as the programs wire a discretizer: the far end's port onto a connector,
  // then the discretizer's association and its port 1 onto the same connector.
  template <class D>
  D* enlaza(D* discretizador, int esid, unsigned lentrada, unsigned lsalida) {
    Conector* c = pon(new Conector(6101));
    pon(new Extremo(esid, lentrada, lsalida))->conectar(c, 1);
    pon(discretizador)->asociar(c);
    discretizador->conectar(c, 1);
    return discretizador;
  }

  // Owned and stepped, sampling a link shaped like the tank's (four floats and a bool
  // a row), its run set up as its thread would.
  Grabador* grabador(Grabador* g);

  // Created and stepped from the first call on.
  Watchdog<float>* vigilante();
  // The bus of that kind (0 controller, 1 plant), opened on first use in a
  // directory of the montaje's own; both kinds share its queue.
  Bus* bus(int tipo);

  void paso();

 private:
  void da_extremos(Conectable& d);

  // Declared first, so it goes last, after the buses.
  std::unique_ptr<Directorio> directorio;
  std::vector<std::unique_ptr<Dispositivo>> piezas;
  Watchdog<float>* vigilante_ = nullptr;
  Bus* buses[2] = {nullptr, nullptr};
};

#endif
