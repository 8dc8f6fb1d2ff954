#include "models/aleatorio.h"

#include <iostream>

#include "console/lectura.h"

namespace {

const char* const raya = "\n\n---------------------------------------------------------------------\n";

}  // namespace

Aleatorio::Aleatorio(unsigned muestreo, int id, unsigned semilla1, unsigned semilla2, unsigned semilla3,
                     unsigned semilla4, unsigned modulo_generador, float limite1, float limite2)
    : Dinamico<unsigned int>(muestreo, id) {
  configura(semilla1, semilla2, semilla3, semilla4, modulo_generador, limite1, limite2);
}

void Aleatorio::configura(unsigned semilla1, unsigned semilla2, unsigned semilla3, unsigned semilla4,
                          unsigned modulo_generador, float limite1, float limite2) {
  Dinamico<unsigned int>::configura({4});
  colas[0][0] = semilla4;
  colas[0][1] = semilla3;
  colas[0][2] = semilla2;
  colas[0][3] = semilla1;
  modulo = modulo_generador;
  // A NaN fails the test as a low first limit does.
  superior = limite1 >= limite2 ? limite1 : limite2;
  inferior = limite1 >= limite2 ? limite2 : limite1;
  rango = superior - inferior;
  superior_pendiente = superior;
  inferior_pendiente = inferior;
  rango_pendiente = rango;
  nuevo_puerto(1, 2, reinterpret_cast<unsigned char*>(&dato_salida), nullptr, sizeof dato_salida, 0);
}

int Aleatorio::actualiza() {
  if (cambio_pendiente.load()) adopta_cambio();
  // Below 2 the modulus leaves nothing to divide by (0) or to scale by (1): the
  // sequence stays at 0 and the output at the lower bound.
  if (modulo < 2) {
    valores[0] = 0;
    dato_salida = inferior;
  } else {
    const unsigned u = (colas[0].front() + colas[0][colas[0].size() - 1]) % modulo;
    valores[0] = u;
    const double escala = static_cast<double>(u) / static_cast<double>(modulo - 1u);
    dato_salida = static_cast<float>(escala * rango + inferior);
  }
  return Dinamico<unsigned int>::actualiza();
}

void Aleatorio::rutina() {
  while (obtiene_ejecucion()) Aleatorio::actualiza();
}

// The screen wrote the pending fields before raising the flag and touches none
// of them again until the flag is cleared here.
void Aleatorio::adopta_cambio() {
  superior = superior_pendiente;
  inferior = inferior_pendiente;
  rango = rango_pendiente;
  cambio_pendiente.exchange(false);
}

void Aleatorio::propiedades_base() { Dinamico<unsigned int>::propiedades(); }

void Aleatorio::propiedades() {
  for (;;) {
    std::cout << "\n\n-------- PROPIEDADES DEL GENERADOR ALEATORIO ------------------------\n\n";
    std::cout << "\t\tInferior:\t" << static_cast<double>(inferior_pendiente);
    std::cout << "\n\t\tSuperior:\t" << static_cast<double>(superior_pendiente);
    std::cout << "\n\t\tRango:\t" << static_cast<double>(rango_pendiente);
    // A paused device counts as running: it adopts the change once resumed.
    const bool editable = !cambio_pendiente.load() && obtiene_ejecucion();
    if (editable)
      std::cout << "\n\n\t1) Modificar valor inferior"
                << "\n\t2) Modificar valor superior";
    else
      std::cout << texto_cambio_pendiente;
    std::cout << "\n\n\t0) Salir" << raya << "\nSeleccione opción -> ";
    const unsigned opcion = lee_opcion_pantalla();
    if (opcion == 0) return;
    if (!editable) continue;
    if (opcion == 1 && !modifica_inferior()) return;
    if (opcion == 2 && !modifica_superior()) return;
  }
}

// Each edit writes its pending fields, then raises the flag. False at end of input.
bool Aleatorio::modifica_inferior() {
  std::cout << "\n\nIntroduzca nuevo valor inferior -> ";
  float v = 0.0f;
  if (!lee_valor_pantalla(v)) return false;
  if (v <= superior_pendiente) {
    inferior_pendiente = v;
    rango_pendiente = superior_pendiente - v;
    cambio_pendiente.store(true);
  } else {
    std::cout << "\nEl valor inferior no puede ser mayor que el superior actual\n";
  }
  return true;
}

bool Aleatorio::modifica_superior() {
  std::cout << "\n\nIntroduzca nuevo valor superior -> ";
  float v = 0.0f;
  if (!lee_valor_pantalla(v)) return false;
  if (v >= inferior_pendiente) {
    superior_pendiente = v;
    rango_pendiente = v - inferior_pendiente;
    cambio_pendiente.store(true);
  } else {
    std::cout << "\nEl valor superior no puede ser menor que el inferior actual\n";
  }
  return true;
}
