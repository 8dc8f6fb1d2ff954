#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// The DC motor loop as a user runs it: sim_motor and reg_motor in two "terminals"
// sharing one working directory.
namespace {

const std::string sim_motor = programa("sim_motor");
const std::string reg_motor = programa("reg_motor");
const int id_bus = 3101;

const std::string escrituras = "Nº escrituras efectivas:\t";

// Alarm column of every device row ("  N)\tid\tHz\t\tE1 E2 PA AL\t...") of the last
// general menu printed.
std::string alarmas_del_ultimo_menu(const std::string& salida) {
  std::istringstream menu(salida.substr(salida.rfind("MENU GENERAL")));
  std::string linea, alarmas;
  while (std::getline(menu, linea)) {
    const std::size_t estados = linea.find("\t\t");
    if (linea.compare(0, 2, "  ") != 0 || estados == std::string::npos || linea.size() < estados + 13) continue;
    alarmas += linea.substr(estados + 11, 2);
  }
  return alarmas;
}

}  // namespace

TEST(Programas, ElLazoDelMotorEnlazaFuncionaYSeCierraEnOrden) {
  Puesto puesto({id_bus});
  Programa planta(sim_motor, puesto);
  Programa control(reg_motor, puesto);
  ASSERT_TRUE(planta.espera(indicador_general));
  ASSERT_TRUE(control.espera(indicador_general));
  EXPECT_NE(inicia_todos(planta).find("Iniciando > ID4101  \n"), std::string::npos);
  EXPECT_NE(inicia_todos(control).find("Iniciando > ID2101  \n"), std::string::npos);

  // Both discretizers hand records to their devices: voltages to the motor, and
  // two seconds' worth of motor records (50 Hz) to the controller.
  EXPECT_TRUE(espera_numero(planta, 4, escrituras, 1, 1));
  EXPECT_TRUE(espera_numero(control, 1, escrituras, 1, 100));
  EXPECT_TRUE(espera_numero(planta, 4, escrituras, 1, 100));
  EXPECT_EQ(alarmas_del_ultimo_menu(planta.salida()), "NONONONONONO");
  EXPECT_EQ(alarmas_del_ultimo_menu(control.salida()), "NONONONONONONO");

  // The plant leaves first: it closes the link and leaves the queue to the controller,
  // whose discretizer drops back to the handshake and, leaving, removes the queue.
  sale_escalonado(planta, "PLANTA", control, "CONTROL", 7, puesto, id_bus);
  EXPECT_EQ(planta.errores() + control.errores(), "");
}
