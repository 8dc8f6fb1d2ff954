#ifndef CORE_CONECTOR_H
#define CORE_CONECTOR_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/base.h"

class Grabador;

// Two one-slot mailboxes between two ports; mailbox k is filled by end k only.
class Conector : public Dispositivo {
 public:
  explicit Conector(int id);
  int actualiza() override;
  void propiedades() override;
  void propiedades_base() override;
  ~Conector() override;
  virtual int registrar(Conectable* dispositivo, int esid, unsigned char* entrada,
                        unsigned char* salida, unsigned lentrada, unsigned lsalida);

  int datos_complementario(int* esid, unsigned* lentrada, unsigned* lsalida) const;
  int entradasalida(Conectable* llamante, bool solo_lectura);

 protected:
  Conectable* extremo[2] = {nullptr, nullptr};
  int id_extremo[2] = {0, 0};
  int esid_extremo[2] = {0, 0};
  unsigned lentrada_extremo[2] = {0, 0};
  unsigned lsalida_extremo[2] = {0, 0};
  std::atomic<unsigned> escrituras[2] = {{0}, {0}};
  std::atomic<bool> escrito[2] = {{false}, {false}};
  std::unique_ptr<unsigned char[]> buzon[2];
  unsigned char* entrada_extremo[2] = {nullptr, nullptr};
  unsigned char* salida_extremo[2] = {nullptr, nullptr};
  std::atomic<int> accesos{0};
  std::mutex mtx_buzones;
};

// Value type of a probe. Only the numbers are fixed: the programs pass them and the
// recorder's screen prints them. Any other value is a type of size 0.
enum tipo_datos_rec : std::int32_t {
  dato_float = 0,
  dato_double = 1,
  dato_int = 2,
  dato_char = 3,
  dato_bool = 4,
};

class Conector_rec;

// One probe: a typed value at byte pos of one of the connector's mailbox copies.
struct plantilla_datos_rec {
  int id = 0;  // the owning connector's device id
  Conector_rec* origen = nullptr;
  std::uint32_t pos = 0;
  tipo_datos_rec tipo = dato_float;
  bool io = false;  // false: what extremo[0] hands over; true: what extremo[1] hands over
  unsigned char* direccion = nullptr;
  std::string etiqueta;
};

// A Conector whose two mailboxes a Grabador copies once per recorder period, under
// the mailbox lock, so that sampling never changes what the two ends exchange.
// The copies are made at the first accepted registration and never move, so every
// probe's direccion stays valid for the connector's life.
class Conector_rec : public Conector {
 public:
  // Registers with grabador; without one, raises its own alarm.
  Conector_rec(int id, Grabador* grabador);
  void propiedades() override;
  void propiedades_base() override;
  ~Conector_rec() override;
  int registrar(Conectable* dispositivo, int esid, unsigned char* entrada, unsigned char* salida,
                unsigned lentrada, unsigned lsalida) override;

  void recoleccion();
  // -1 when the copy named by io does not exist, -2 when the value passes its end.
  int crea_sonda(bool io, unsigned pos, tipo_datos_rec tipo, const std::string& etiqueta);
  std::vector<plantilla_datos_rec> obtener_datos();
  static int obtiene_sizeof(tipo_datos_rec tipo);

 private:
  std::unique_ptr<unsigned char[]> copia_buzon[2];
  std::vector<plantilla_datos_rec> sondas;
  std::mutex mtx_sondas;
};

#endif
