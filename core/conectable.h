// base.h defines Dispositivo and then includes this file for Conectable, which
// Dinamico needs; including base.h first keeps that order from either side.
#include "core/base.h"

#ifndef CORE_CONECTABLE_H
#define CORE_CONECTABLE_H

#include <atomic>
#include <mutex>
#include <vector>

// A device with ports, each tying two buffers to one end of a connector. The descriptions are
// filled in before the device runs; its thread then walks them every period and leaves each
// exchange's result in sal.
class Conector;

class Conectable : public Dispositivo {
 public:
  struct parametros_conectable {
    Conector* conector = nullptr;
    unsigned puerto = 0;
    bool asignado = false;
    int esid = 0;
    unsigned char* entrada = nullptr;
    unsigned char* salida = nullptr;
    unsigned lentrada = 0;
    unsigned lsalida = 0;
    bool solo_lectura = false;
    // Bits of the last exchange: 1 sent, 2 received, 3 both, 0 neither; -1 if the connector did
    // not recognise the device.
    int sal = 0;
  };

  Conectable(unsigned muestreo, int id);
  int actualiza() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Conectable() override;

  int nuevo_puerto(unsigned puerto, int esid, unsigned char* entrada, unsigned char* salida,
                   unsigned lentrada, unsigned lsalida);
  int conectar(Conector* conector, unsigned puerto);
  int modificar_solo_lectura(unsigned puerto, bool solo_lectura);
  int obtiene_err_reciente() const { return err_reciente.load(); }

 private:
  parametros_conectable* busca_puerto(unsigned puerto);

  std::vector<parametros_conectable> puertos;
  std::atomic<int> err_reciente{0};
  std::mutex mtx_puertos;
};

#endif
