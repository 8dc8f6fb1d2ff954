#include <gtest/gtest.h>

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

}  // namespace

TEST(Programas, ElLazoDelMotorEnlazaFuncionaYSeCierraEnOrden) {
  Par par(sim_motor, reg_motor, id_bus);
  ASSERT_TRUE(par.inicia());

  // Both discretizers hand records to their devices: voltages to the motor, and
  // two seconds' worth of motor records (50 Hz) to the controller.
  EXPECT_TRUE(espera_numero(par.planta, 4, escrituras, 1, 1));
  EXPECT_TRUE(espera_numero(par.control, 1, escrituras, 1, 100));
  EXPECT_TRUE(espera_numero(par.planta, 4, escrituras, 1, 100));
  // Every device of each end runs, none in alarm: the motor stays below its current limit.
  const std::string menu_planta = actualiza_lista(par.planta), menu_control = actualiza_lista(par.control);
  for (const char* nombre : {"Par_resistente", "Motor", "Discretizador motor"})
    EXPECT_EQ(estados(menu_planta, nombre), "SI SI NO NO") << nombre;
  for (const char* nombre :
       {"Discretizador controlador", "Controlador motorcc", "Watchdog-motorcc", "Consigna de entrada"})
    EXPECT_EQ(estados(menu_control, nombre), "SI SI NO NO") << nombre;

  // The plant leaves first: it closes the link and leaves the queue to the controller,
  // whose discretizer drops back to the handshake and, leaving, removes the queue.
  sale_escalonado(par.planta, "PLANTA", par.control, "CONTROL", 7, par.puesto, id_bus);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");
}
