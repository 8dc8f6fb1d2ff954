#ifndef CORE_CONECTOR_H
#define CORE_CONECTOR_H

#include <atomic>
#include <memory>
#include <mutex>

#include "core/base.h"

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

#endif
