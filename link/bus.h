#ifndef LINK_BUS_H
#define LINK_BUS_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/base.h"

class Discretizador;

// Kind of process: 0 controller, 1 plant; any other value can never send.
enum tipo_proceso : std::int32_t {};

// One end's link shape; byte for byte the body of a header message.
struct plantilla_datos_discretizador_sv {
  std::uint32_t marca1 = 0;
  std::uint32_t marca2 = 0;
  std::int32_t id = 0;
  std::int32_t esid = 0;
  std::uint32_t cola = 0;
  std::uint32_t fmuestreo = 0;
  std::uint32_t Ldispositivo = 0;
  std::uint32_t Lbus = 0;
  unsigned char confirmacion = 0;
  // Named and zeroed so that a header never carries stray bytes.
  unsigned char relleno[3] = {0, 0, 0};
};
static_assert(sizeof(plantilla_datos_discretizador_sv) == 36, "header is 36 bytes");
static_assert(offsetof(plantilla_datos_discretizador_sv, marca1) == 0, "marca1 at 0");
static_assert(offsetof(plantilla_datos_discretizador_sv, marca2) == 4, "marca2 at 4");
static_assert(offsetof(plantilla_datos_discretizador_sv, id) == 8, "id at 8");
static_assert(offsetof(plantilla_datos_discretizador_sv, esid) == 12, "esid at 12");
static_assert(offsetof(plantilla_datos_discretizador_sv, cola) == 16, "cola at 16");
static_assert(offsetof(plantilla_datos_discretizador_sv, fmuestreo) == 20, "fmuestreo at 20");
static_assert(offsetof(plantilla_datos_discretizador_sv, Ldispositivo) == 24, "Ldispositivo at 24");
static_assert(offsetof(plantilla_datos_discretizador_sv, Lbus) == 28, "Lbus at 28");
static_assert(offsetof(plantilla_datos_discretizador_sv, confirmacion) == 32, "confirmacion at 32");

// One end of the message queue shared by a plant process and a controller process.
// Never runs: its discretizers drive it from their own threads. Built on a queue that still
// holds what a run which ended without closing left (no process that runs sent or took its
// last message), it takes those messages out before its first handshake.
class Bus : public Dispositivo {
 public:
  struct plantilla_operacion_bus {
    bool enviar_cabecera = true;
    bool esperar_cabecera = true;
    bool cabecera_recibida = false;
    bool cabecera_confirmada = false;
    bool incompatible = false;
    bool difieren_colas = false;
    bool difieren_fmuestreos = false;
    std::uint32_t conteo = 0;
    std::uint32_t conteo_remoto = 0;
    unsigned char* mensaje_envio = nullptr;
    unsigned char* mensaje_recepcion = nullptr;
  };

  // The two words that open every header, the same in every program.
  static constexpr std::uint32_t marca1_fija = 0x5C1A0B01u;
  static constexpr std::uint32_t marca2_fija = 0xA3E5F402u;

  // A message buffer: the type field the queue calls need, the count and flag
  // words, then the payload. Lengths given to the queue count from the count word.
  static constexpr std::size_t inicio_conteo = sizeof(long);
  static constexpr std::size_t inicio_bandera = inicio_conteo + 4;
  static constexpr std::size_t inicio_carga = inicio_bandera + 4;
  static constexpr std::size_t palabras_datos = inicio_carga - inicio_conteo;

  Bus(int id, tipo_proceso tipo);
  ~Bus() override;
  void propiedades() override;
  void propiedades_base() override;

  bool registrar(Discretizador* d, unsigned char* mensaje_envio, unsigned char* mensaje_recepcion);
  int lecturaescritura(Discretizador* d, bool no_enviar, int* error);
  int busca(int id);

 private:
  long tipo_envio(int id) const;
  long tipo_recepcion(int id) const;
  bool envia_cabecera(const plantilla_datos_discretizador_sv& local, plantilla_operacion_bus& op, long tipo_msg);
  int recibe_cabecera(std::size_t i, long envio, long recepcion);
  int intercambia_datos(std::size_t i, long recepcion, bool no_enviar, int* error);
  void reinicia_enlace(std::size_t i);
  void envia_cierre(const plantilla_datos_discretizador_sv& local);

  key_t clave = -1;
  tipo_proceso tipo;
  int id_cola = -1;
  bool preparado = false;
  std::mutex mtx;
  std::vector<plantilla_datos_discretizador_sv> locales;
  std::vector<plantilla_datos_discretizador_sv> remotos;
  std::vector<plantilla_operacion_bus> operaciones;
};

#endif
