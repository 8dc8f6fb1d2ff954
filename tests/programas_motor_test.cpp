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


}  // namespace

TEST(Programas, ElLazoDelMotorEnlazaFuncionaYSeCierraEnOrden) {
  Par par(sim_motor, reg_motor, id_bus);
  ASSERT_TRUE(par.inicia());

  // Both discretizers hand records to their devices: voltages to the motor, and
  // two seconds' worth of motor records (50 Hz) to the controller.
  EXPECT_TRUE(espera_numero(par.planta, 4, escrituras, 1, 1));
  EXPECT_TRUE(espera_numero(par.control, 1, escrituras, 1, 100));
  EXPECT_TRUE(espera_numero(par.planta, 4, escrituras, 1, 100));
  // The load's square wave; the motor's shape, crossed on the bus, with a window of two;
  // the watchdog stops the controller after 20 of its periods without a heartbeat.
  EXPECT_TRUE(contiene(muestra_con_menu(par.planta, 1),
                       "\t\tTipo de función: Cuadrada\n\t\tCuenta ascendente:\t200\n\t\tCuenta descendente:\t200\n"
                       "\t\tValor superior:\t400\n\t\tValor inferior:\t0\n"));
  EXPECT_TRUE(contiene(muestra(par.planta, 5), parametros_discretizador(4101, -3, 2, 4, 16)));
  EXPECT_TRUE(contiene(muestra(par.control, 3), parametros_discretizador(4101, 3, 2, 16, 4)));
  EXPECT_EQ(supervisado(muestra(par.control, 5), 1), "1\t1101\t\tSI\t50\t\t20\tNO\t0\tOK");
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
