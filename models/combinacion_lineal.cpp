/*
 * Adds two weighted inputs every period while the screen may be changing the weights. The weights
 * are atomic because propiedades stores them while actualiza loads them on the device thread. The
 * inputs arrive in x and y through ports 1 and 2, and the sum leaves on port 3.
 */
#include "models/combinacion_lineal.h"

#include <iostream>

#include "console/lectura.h"

Combinacion::Combinacion(unsigned muestreo, int id, float peso_a, float peso_b) : Conectable(muestreo, id) {
  configura(peso_a, peso_b);
}

int Combinacion::configura(float peso_a, float peso_b) {
  a.store(peso_a);
  b.store(peso_b);
  nuevo_puerto(1, -2, nullptr, reinterpret_cast<unsigned char*>(&x), 0, sizeof x);
  nuevo_puerto(2, -2, nullptr, reinterpret_cast<unsigned char*>(&y), 0, sizeof y);
  return nuevo_puerto(3, 2, reinterpret_cast<unsigned char*>(&dato_salida), nullptr, sizeof dato_salida, 0);
}

// The output goes out before this period's inputs arrive: one period of delay.
int Combinacion::actualiza() {
  // A product of two floats is exact in double, so rounding waits for the sum and the cast: a = 2,
  // b = -1, x = 3, y = 4 give 2.
  const double suma = static_cast<double>(a.load()) * x + static_cast<double>(b.load()) * y;
  dato_salida = static_cast<float>(suma);
  return Conectable::actualiza();
}

void Combinacion::rutina() {
  while (obtiene_ejecucion()) Combinacion::actualiza();
}

void Combinacion::propiedades() {
  for (;;) {
    std::cout << "\n\n-------- PROPIEDADES DE LA COMBINACION LINEAL -----------------------\n\n";
    std::cout << "\t\ta:\t" << static_cast<double>(a.load());
    std::cout << "\n\t\tb:\t" << static_cast<double>(b.load());
    std::cout << "\n\n\t1) Modificar valor a"
              << "\n\t2) Modificar valor b"
              << "\n\n\t0) Salir"
              << "\n\n---------------------------------------------------------------------\n\n\n"
              << "\n\nSeleccione opción -> ";
    const unsigned opcion = lee_opcion_pantalla();
    if (opcion == 0) return;
    // An unlisted option only draws the menu again.
    if (opcion > 2) continue;
    std::cout << (opcion == 1 ? "\n\nIntroduzca nuevo valor a -> " : "\n\nIntroduzca nuevo valor b -> ");
    float v = 0.0f;
    // End of input leaves the menu with both weights unchanged.
    if (!lee_valor_pantalla(v)) return;
    (opcion == 1 ? a : b).store(v);
  }
}
