#ifndef CONSOLE_INTERACTIVO_H
#define CONSOLE_INTERACTIVO_H

#include <string>
#include <vector>

#include "core/base.h"

// The text menu of every program: lists the registered objects, runs the
// all-device and per-device commands, and shuts everything down in order.
class Interactivo {
 public:
  struct plantilla_primer_nivel {
    unsigned comando;  // 0 start, 1 stop, 2 pause, 3 resume
  };

  Interactivo() {}
  ~Interactivo() {}

  int registro(Dispositivo* dispositivo, std::string nombre);
  int ejecutar(bool borrar);

 private:
  unsigned menu_general();
  void menu_dispositivo(unsigned indice);
  void refresca_estados();
  void conformar_menu_primer_nivel();
  void arrancar_todos();
  void detener_todos();
  void pausar_todos();
  void retomar_todos();
  void conformar_menu_dispositivo(unsigned indice);
  void ejecuta_comando_dispositivo(unsigned indice, unsigned comando);
  bool detiene(Dispositivo* dispositivo);

  std::vector<Dispositivo*> dispositivos;
  std::vector<std::string> nombres;
  std::vector<bool> estado_ejecutable;
  std::vector<bool> estado_ejecucion;
  std::vector<bool> estado_pausa;
  std::vector<bool> estado_alarma;
  std::vector<plantilla_primer_nivel> menu_primer_nivel;
};

#endif
