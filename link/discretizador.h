#ifndef LINK_DISCRETIZADOR_H
#define LINK_DISCRETIZADOR_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/conectable.h"
#include "core/conector.h"
#include "link/bus.h"

// Carries one device port's records across the bus: each period one bus exchange,
// then one port exchange. Its message buffers double as port 1's byte regions.
class Discretizador : public Conectable {
 public:
  Discretizador(unsigned muestreo, int id, unsigned cola, Bus* bus);
  int actualiza() override;
  void rutina() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Discretizador() override;

  int asociar(Conector* conector);
  plantilla_datos_discretizador_sv obtiene_parametros() const { return parametros; }

 protected:
  Bus* bus = nullptr;
  std::atomic<int> error_bus{0};
  std::atomic<int> retorno_bus{0};
  std::atomic<bool> escribe_dispositivo{false};
  plantilla_datos_discretizador_sv parametros;
  bool usa_bus = true;
  int esid_fijo = 0;
  std::uint32_t lbus_fijo = 0;
  std::uint32_t ldispositivo_fijo = 0;
  unsigned char* datos_envio = nullptr;
  unsigned char* datos_recepcion = nullptr;
  std::unique_ptr<unsigned char[]> mensaje_envio;
  std::unique_ptr<unsigned char[]> mensaje_recepcion;

 private:
  bool forma_fija() const;
  void crea_mensajes();
};

// Preset shape, taken without a connector; its association prints a trace line.
class Discretizador_HW1 : public Discretizador {
 public:
  Discretizador_HW1(unsigned muestreo, int id, int esid, unsigned ldispositivo, unsigned lbus, unsigned cola,
                    Bus* bus);
  int actualiza() override;
  void rutina() override;
  ~Discretizador_HW1() override {}
  virtual void hardware() {}

  int asociar();
};

// Preset shape checked against the connector's; never on a bus.
class Discretizador_HW2 : public Discretizador {
 public:
  Discretizador_HW2(unsigned muestreo, int id, int esid, unsigned lbus, unsigned ldispositivo);
  int actualiza() override;
  void rutina() override;
  ~Discretizador_HW2() override {}
  virtual void hardware() {}
};

#endif
